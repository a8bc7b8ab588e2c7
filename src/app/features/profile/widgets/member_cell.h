#pragma once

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
