#pragma once

#include "core/i18n/app_localizations.h"
#include "core/services/api/models/chat_member.h"

#include <QWidget>
#include <functional>

namespace lirune {

// One member row of a group's profile: the avatar (a green dot while
// online), the display name with its emoji status and role tag ("创建者" in
// the accent, "管理员" in green), "在线" / "离线" with the mute state under it,
// and a chevron. The whole row answers a tap.
class MemberCell final : public QWidget {
public:
    static constexpr int kHeight = 64;

    MemberCell(ChatMember member, std::function<void()> onTap, QWidget *parent = nullptr);

    const ChatMember &member() const { return _member; }
    // "创建者", "管理员" or empty.
    QString roleTag() const;
    // The second line as drawn: "在线" / "离线", then the mute text when muted.
    QString statusLine() const;
    // The text beside a muted member, against `now`: empty when not muted or
    // the mute has ended, "永久禁言" without end, else the whole days, hours
    // or minutes left, truncated ("禁言 2 天", "禁言 23 小时", "禁言 0 分钟").
    static QString muteStatusText(const ChatMember &member, Timestamp now, const i18n::AppLocalizations &texts);
    void tap();

    QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ChatMember _member;
    std::function<void()> _onTap;
};

} // namespace lirune
