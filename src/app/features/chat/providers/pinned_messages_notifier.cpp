/*
 * Keeps a chat's pinned messages in step with the server. The list is loaded on construction and
 * again after a pin, while unpinning edits the local copy; WebSocket events do the same for
 * changes announced by the server. Overlapping loads are folded into one loop, so requests do not
 * race each other to replace the list. Coroutines hold a QPointer to the notifier and test it
 * after a wait, because it may be destroyed meanwhile.
 */
#include "features/chat/providers/pinned_messages_notifier.h"

#include "core/json/json_reader.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/api/websocket_service.h"
#include "core/services/session/session_scoped.h"

#include <QPointer>

namespace lirune {

const Family<PinnedMessagesNotifier, QString> pinnedMessagesProvider{
    "pinnedMessagesProvider",
    [](AppContainer &c, const QString &chatId) {
        const AuthState &auth = c.read(authServiceProvider)->state();
        const QString uuid = auth.user ? auth.user->uuid : QString();
        return makeQObject<PinnedMessagesNotifier>(chatId, c.read(chatServiceProvider),
                                                   c.read(webSocketServiceProvider), uuid);
    },
    KeepAlive::none()};
const session::EndOfSession pinnedMessagesEnd{session::EndStep::pinnedMessages, session::invalidating(pinnedMessagesProvider)};


PinnedMessagesNotifier::PinnedMessagesNotifier(QString chatId, std::shared_ptr<ChatService> chatService,
                                               std::shared_ptr<WebSocketService> wsService, QString currentUserUuid)
    : _chatId(std::move(chatId)), _chatService(std::move(chatService)), _wsService(std::move(wsService)),
      _currentUserUuid(std::move(currentUserUuid)) {
    // The handlers capture a bare `this`, so dispose() has to remove them before the object goes.
    // They are registered ahead of the first load so that an event arriving during it asks for
    // another pass.
    _pinnedHandler = makeWSHandler([this](const Json &f) { _onPinned(f); });
    _unpinnedHandler = makeWSHandler([this](const Json &f) { _onUnpinned(f); });
    if (_wsService) {
        _wsService->registerHandler(QStringLiteral("message_pinned"), _pinnedHandler);
        _wsService->registerHandler(QStringLiteral("message_unpinned"), _unpinnedHandler);
    }
    load();
}

PinnedMessagesNotifier::~PinnedMessagesNotifier() { dispose(); }

void PinnedMessagesNotifier::dispose() {
    if (_disposed) return;
    if (_wsService) {
        _wsService->removeSpecificHandler(QStringLiteral("message_pinned"), _pinnedHandler);
        _wsService->removeSpecificHandler(QStringLiteral("message_unpinned"), _unpinnedHandler);
    }
    _disposed = true;
}

void PinnedMessagesNotifier::_publish(QList<MessageItem> next) {
    _state = std::move(next);
    // After disposal the state may still be set, but nobody is notified.
    if (!_disposed) Q_EMIT stateChanged();
}

QCoro::Task<void> PinnedMessagesNotifier::load() {
    if (_inFlightLoad) {
        // Any number of calls during a run set the same flag: three calls while one request is out
        // lead to one further pass, not three.
        _reloadRequested = true;
        // Copied because the loop resets the member before it completes the future. The wait
        // covers the running pass, not the one requested here.
        const SharedFuture<bool> running = *_inFlightLoad;
        co_await running;
        co_return;
    }
    co_await _runLoadLoop();
}

QCoro::Task<void> PinnedMessagesNotifier::_runLoadLoop() {
    QPointer<PinnedMessagesNotifier> self(this);
    for (;;) {
        // Cleared before the request goes out, so a call arriving during the wait stays recorded
        // and causes another pass.
        _reloadRequested = false;
        Completer<bool> run;
        _inFlightLoad = run.future();
        co_await _doLoad();
        // The members are gone at this point, but the completer lives in this frame and still has
        // to release its waiters.
        if (!self) {
            run.complete(true);
            co_return;
        }
        // Reset before completing: a waiter that calls load() as it resumes must start a fresh
        // run, not wait on the finished one. That new run clears the flag, which lets this loop
        // end.
        _inFlightLoad.reset();
        run.complete(true); // waiters of this run resume here
        // A resumed waiter may have destroyed the notifier, so it is tested again before any
        // member is read.
        if (!self || !_reloadRequested || _disposed) co_return;
    }
}

QCoro::Task<void> PinnedMessagesNotifier::_doLoad() {
    QPointer<PinnedMessagesNotifier> self(this);
    try {
        const ApiResponse<QList<Message>> answer = co_await _chatService->getPinnedMessages(_chatId);
        if (!self || _disposed) co_return;
        // A refused load leaves the previous list in place.
        if (answer.code != 0 || !answer.data) co_return;
        QList<MessageItem> items;
        items.reserve(answer.data->size());
        for (const Message &m : *answer.data) items.append(MessageItem::fromApiMessage(m, _currentUserUuid));
        _publish(std::move(items));
    } catch (const std::exception &) {
        // the list keeps what it had; a later event, pin or notifier loads again
    }
}

bool PinnedMessagesNotifier::isPinned(const QString &messageId) const {
    return std::any_of(_state.begin(), _state.end(), [&](const MessageItem &m) { return m.id == messageId; });
}

QCoro::Task<bool> PinnedMessagesNotifier::pin(QString messageId) {
    QPointer<PinnedMessagesNotifier> self(this);
    try {
        const ApiResponse<Message> answer = co_await _chatService->pinMessage(_chatId, messageId);
        if (answer.code != 0) co_return false;
        // The pin already succeeded on the server, so the result stays true even if the notifier
        // is gone or the reload fails; _doLoad catches standard exceptions itself.
        if (self) co_await load();
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> PinnedMessagesNotifier::unpin(QString messageId) {
    QPointer<PinnedMessagesNotifier> self(this);
    // Nothing is caught here, unlike in pin: an exception from the request reaches the awaiting
    // caller.
    const ApiResponse<Json> answer = co_await _chatService->unpinMessage(_chatId, messageId);
    if (answer.code != 0) co_return false;
    if (self && !_disposed) {
        QList<MessageItem> next;
        for (const MessageItem &m : _state)
            if (m.id != messageId) next.append(m);
        // If the server's event removed the message during the wait, the sizes are equal and no
        // second signal is sent.
        if (next.size() != _state.size()) _publish(std::move(next));
    }
    co_return true;
}

QCoro::Task<bool> PinnedMessagesNotifier::unpinAll() {
    QPointer<PinnedMessagesNotifier> self(this);
    const ApiResponse<Json> answer = co_await _chatService->unpinAllMessages(_chatId);
    if (answer.code != 0) co_return false;
    if (self && !_disposed) _publish({});
    co_return true;
}

bool PinnedMessagesNotifier::_isOwnChat(const Json &frame) const {
    if (!frame.is_object()) return false;
    auto it = frame.find("chat_id");
    // A missing or non-text chat id counts as another chat, and the event is ignored.
    return it != frame.end() && it->is_string() && fromStd(it->get<std::string>()) == _chatId;
}

void PinnedMessagesNotifier::_onPinned(const Json &frame) {
    if (_disposed || !_isOwnChat(frame)) return;
    load();
}

void PinnedMessagesNotifier::_onUnpinned(const Json &frame) {
    if (_disposed || !_isOwnChat(frame)) return;
    const auto msgId = JsonReader(frame).textOrNull("msg_id"); // another kind fails the whole event
    const auto all = frame.find("all");
    // A true "all" takes precedence over any message id in the same event.
    if (all != frame.end() && all->is_boolean() && all->get<bool>()) {
        _publish({});
    } else if (msgId && !msgId->isEmpty()) {
        QList<MessageItem> next;
        for (const MessageItem &m : _state)
            if (m.id != *msgId) next.append(m);
        _publish(std::move(next));
    } else {
        // The event does not say what was unpinned, so the list is fetched again.
        load();
    }
}

} // namespace lirune
