/*
 * Runs two separate flows over one socket service. Incoming frames update a table of members and
 * their times, and listeners hear only changes in its size. Outgoing notices follow a single flag,
 * set by "start" and cleared by whichever comes first, the idle timer or stopTyping.
 */
#include "features/chat/pages/chat_typing.h"

#include "core/json/json.h"
#include "core/services/api/websocket_service.h"

namespace lirune {

namespace {
// A top-level text of the frame, or nothing (absent or of another kind).
std::optional<QString> typingFrameText(const Json &frame, const char *key) {
    if (!frame.is_object()) return std::nullopt;
    auto it = frame.find(key);
    if (it == frame.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

ChatTyping::ChatTyping(QString chatId, std::shared_ptr<WebSocketService> ws, QString ownUuid)
    : _chatId(std::move(chatId)), _wsService(std::move(ws)), _ownUuid(std::move(ownUuid)) {
    if (!_wsService) return;
    auto alive = _lifetime.guard();
    _typingHandlerId = _wsService->registerHandler(QStringLiteral("typing"), [this, alive](const Json &frame) {
        if (alive) onFrame(frame);
    });
}

ChatTyping::~ChatTyping() {
    // Comes first, while the service and chat id are still there to send a pending "stop".
    stopTyping();
    _typingIdleTimer.cancel();
    _typingExpiryTimer.cancel();
    if (_wsService && !_typingHandlerId.isEmpty()) _wsService->unregisterHandler(_typingHandlerId);
    _typingUsers.clear();
    _lifetime.end();
}

void ChatTyping::onFrame(const Json &frame) {
    // A missing or non-text chat_id gives an empty optional, which never equals a string, so the
    // frame is ignored.
    if (typingFrameText(frame, "chat_id") != _chatId) return;
    const std::optional<QString> user = typingFrameText(frame, "user_id");
    if (!user || *user == _ownUuid) return;
    if (typingFrameText(frame, "action") == QStringLiteral("start")) {
        _typingUsers.insert(*user, scheduler().nowMs());
        // One expiry for the chat, replaced by each "start": when it fires,
        // every member whose last frame is at least that old goes.
        auto alive = _lifetime.guard();
        // If A starts at 0 ms and B at 3000, the timer fires at about 8000 and drops both, so A
        // stays listed beyond 5 s.
        _typingExpiryTimer = scheduler().singleShot(kExpiryMs, [this, alive] {
            if (!alive) return;
            dropExpired();
        });
    } else {
        _typingUsers.remove(*user);
    }
    publishCount();
}

void ChatTyping::dropExpired() {
    const qint64 now = scheduler().nowMs();
    for (auto it = _typingUsers.begin(); it != _typingUsers.end();) {
        if (now - it.value() >= kExpiryMs) it = _typingUsers.erase(it);
        else ++it;
    }
    publishCount();
}

void ChatTyping::publishCount() {
    const int n = typingCount();
    // A repeated "start" from a listed member refreshes the time but not the count, so listeners
    // stay quiet.
    if (n == _lastCount) return;
    _lastCount = n;
    _countChanged.notify(n);
}

void ChatTyping::onInputChanged(int textLength) {
    if (!_wsService) return;
    // Replacing one letter with another keeps the length, so it does not restart the idle timer.
    if (textLength == _lastTextLength) return;
    _lastTextLength = textLength;
    if (textLength > 0 && !_isTyping) {
        _isTyping = true;
        _wsService->sendTyping(_chatId, true);
    }
    auto alive = _lifetime.guard();
    // Clearing the text also lands here: "stop" then follows after the idle time, not at once.
    _typingIdleTimer = scheduler().singleShot(kIdleMs, [this, alive] {
        if (!alive || !_isTyping || !_wsService) return;
        _isTyping = false;
        _wsService->sendTyping(_chatId, false);
    });
}

void ChatTyping::stopTyping() {
    // Makes repeated calls harmless: after a send has stopped typing, the destructor sends no
    // second "stop".
    if (!_isTyping) return;
    _isTyping = false;
    _typingIdleTimer.cancel();
    if (_wsService) _wsService->sendTyping(_chatId, false);
}

} // namespace lirune
