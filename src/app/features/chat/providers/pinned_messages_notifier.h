#pragma once

// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "core/services/api/ws_handler_registry.h"
#include "features/chat/providers/message_item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace lirune {

class ChatService;
class WebSocketService;

// The pinned messages of one chat in the server's order, loaded from the
// server (never stored), changed by pin, unpin and unpin-all, and kept live
// by "message_pinned" and "message_unpinned". Loads never overlap: asks that
// arrive while one runs fold into one more run after it.
class PinnedMessagesNotifier : public QObject {
    Q_OBJECT
public:
    // Registers the two handlers, then starts a load.
    PinnedMessagesNotifier(QString chatId, std::shared_ptr<ChatService> chatService,
                           std::shared_ptr<WebSocketService> wsService, QString currentUserUuid);
    ~PinnedMessagesNotifier() override;

    const QString &chatId() const { return _chatId; }
    const QList<MessageItem> &state() const { return _state; }
    bool isDisposed() const { return _disposed; }

    // While a load runs: completes with that run. Otherwise starts a load
    // loop and completes after its last run.
    QCoro::Task<void> load();
    bool isPinned(const QString &messageId) const;
    // True when the server accepted the pin and the list was reloaded.
    QCoro::Task<bool> pin(QString messageId);
    QCoro::Task<bool> unpin(QString messageId);
    QCoro::Task<bool> unpinAll();
    void dispose();

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> _runLoadLoop();
    QCoro::Task<void> _doLoad();
    void _publish(QList<MessageItem> next);
    void _onPinned(const Json &frame);
    void _onUnpinned(const Json &frame);
    bool _isOwnChat(const Json &frame) const;

    QString _chatId;
    std::shared_ptr<ChatService> _chatService;
    std::shared_ptr<WebSocketService> _wsService;
    QString _currentUserUuid;
    QList<MessageItem> _state;
    bool _disposed = false;
    std::optional<SharedFuture<bool>> _inFlightLoad;
    bool _reloadRequested = false;
    WSHandler _pinnedHandler;
    WSHandler _unpinnedHandler;
};

// One per chat, dropped as soon as its last reader leaves; logout
// invalidates the family.
extern const Family<PinnedMessagesNotifier, QString> pinnedMessagesProvider;

} // namespace lirune
