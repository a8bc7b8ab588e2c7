#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/json/json_fwd.h"

#include <QHash>
#include <QString>
#include <memory>

namespace lirune {

class WebSocketService;

// The typing notices of one open chat, both ways. Incoming: "typing" frames
// of other members of this chat (never the signed-in user's own, which come
// from their other devices) keep the typing members with the time of their
// last frame; one expiry timer serves the chat: each "start" replaces it, and
// when it fires 5 s after the latest "start" every member whose last frame
// is that old is dropped. Outgoing: the first change of the
// composer's text length to a non-empty text sends "start" once; 3 s
// without a length change sends "stop"; a send or leaving the page sends
// "stop" at once (stopTyping).
class ChatTyping {
public:
    static constexpr qint64 kExpiryMs = 5000;
    static constexpr qint64 kIdleMs = 3000;

    // Registers the "typing" handler (_setupTypingListener).
    ChatTyping(QString chatId, std::shared_ptr<WebSocketService> ws, QString ownUuid);
    // Sends a pending "stop", cancels the timers and removes the handler.
    ~ChatTyping();
    ChatTyping(const ChatTyping &) = delete;
    ChatTyping &operator=(const ChatTyping &) = delete;

    int typingCount() const { return int(_typingUsers.size()); }
    bool isTyping() const { return _isTyping; }
    [[nodiscard]] Listeners<int>::Subscription onTypingCountChanged(std::function<void(int)> fn) {
        return _countChanged.add(std::move(fn));
    }

    // The composer's text changed (_onInputChanged); only a new length counts.
    void onInputChanged(int textLength);
    // Ends a pending "start" at once (_stopTyping).
    void stopTyping();

private:
    void onFrame(const Json &frame);
    void dropExpired();
    void publishCount();

    QString _chatId;
    std::shared_ptr<WebSocketService> _wsService;
    QString _ownUuid;
    QString _typingHandlerId;
    QHash<QString, qint64> _typingUsers; // member -> time of the last "start", ms
    int _lastCount = 0;
    TimerHandle _typingExpiryTimer;
    bool _isTyping = false;
    int _lastTextLength = 0;
    TimerHandle _typingIdleTimer;
    Listeners<int> _countChanged;
    Lifetime _lifetime;
};

} // namespace lirune
