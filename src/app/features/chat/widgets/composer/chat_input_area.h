#pragma once

#include "core/services/api/models/chat_type.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

struct Chat;
struct MuteStatus;

// What the bottom of the conversation screen offers: the composer, or one of
// the strips that say why the user cannot write here.
struct ChatInputArea {
    enum class Kind { composer, muted, dissolved, join, pendingRequest };
    Kind kind = Kind::composer;
    QString text; // the strip's text; empty for the composer

    // The chat details as the screen holds them.
    enum class Detail { loading, loaded, failed };
    struct Inputs {
        ChatType type = ChatType::private_;
        Detail detail = Detail::loading;
        const Chat *chat = nullptr;            // loaded details; null when the server returned none
        bool hasUserUuid = true;               // a signed-in user with a uuid
        bool muteLoaded = false;               // the own mute status has arrived (null status when none)
        const MuteStatus *mute = nullptr;
        qint64 nowMs = 0;
    };

    // The decision chain: dissolved, membership, pending request, chat-wide
    // mute, then the user's own mute with its remaining time.
    static ChatInputArea decide(const Inputs &in);
    // "您已被禁言，剩余 N 天/小时/分钟" for a mute that ends at endMs; none when
    // it is over. Whole units, truncated.
    static std::optional<QString> muteRemainingText(qint64 endMs, qint64 nowMs);

    bool operator==(const ChatInputArea &) const = default;
};

// One of the strips in place of the composer: a muted bar (icon and text,
// inert), the dissolved bar, the join bar (tappable) or the waiting bar.
class ChatInputStateBar final : public QWidget {
public:
    explicit ChatInputStateBar(QWidget *parent = nullptr);
    void setArea(const ChatInputArea &area);
    const ChatInputArea &area() const { return _area; }
    void setDark(bool dark);
    std::function<void()> onJoin;

    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ChatInputArea _area;
    bool _dark = false;
};

} // namespace lirune
