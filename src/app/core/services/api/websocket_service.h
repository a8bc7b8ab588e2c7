#pragma once

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/json/timestamp.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/connectivity.h"
#include "core/services/api/ws_connection_state.h"
#include "core/services/api/ws_handler_registry.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

struct AuthState;
struct WSMessage;
class WSChannel;
class WSOutbox;

// The client's one WebSocket connection to the backend while a user is
// signed in: opening it with the access token, the heartbeat (a ping every
// 30 s with a pong watchdog, a 15 s ping while the application is paused, a
// check on resume), reconnecting with back-off and a slow monitor behind it,
// reconnecting when the network returns; the numbering and queueing of
// outgoing frames, the remembered chat subscriptions, and the registry through
// which features receive pushed frames by type.
//
// Features register in their constructor and remove in their dispose step:
//   by id:     _ids << ws->registerHandler("user_status", [this](const Json &f) { ... });
//              ws->unregisterHandler(id);
//   by handle: _onPinned = makeWSHandler([this](const Json &f) { ... });
//              ws->registerHandler("message_pinned", _onPinned);
//              ws->removeSpecificHandler("message_pinned", _onPinned);
// A handler receives the whole decoded frame. After every successful connect
// the service raises "reconnected" (an empty object) to its handlers.
//
// The state is read with state() and observed through stateChanged.
class WebSocketService : public QObject {
    Q_OBJECT
public:
    using ChannelFactory = std::function<std::unique_ptr<WSChannel>()>;
    // The token the REST client holds now (it may have renewed it).
    using TokenSource = std::function<std::optional<QString>()>;

    static constexpr qint64 kHandshakeTimeoutMs = 15'000;
    static constexpr qint64 kPingIntervalMs = 30'000;
    static constexpr qint64 kBackgroundPingIntervalMs = 15'000;
    static constexpr qint64 kPongMaxAgeSeconds = 60;
    static constexpr qint64 kStaleAfterSeconds = 120;
    static constexpr qint64 kResumePongTimeoutMs = 10'000;
    static constexpr int kMaxMissedPongs = 3;
    static constexpr int kMaxReconnectAttempts = 20;
    static constexpr qint64 kMaxBackoffSeconds = 60;
    static constexpr qint64 kReconnectMonitorMs = 120'000;
    // A connection counts as working once it stayed open this long; only then
    // does the reconnect back-off start again from its first step.
    static constexpr qint64 kWorkingAfterMs = 10'000;

    explicit WebSocketService(ChannelFactory channelFactory, TokenSource tokenSource = {});
    ~WebSocketService() override;

    WSConnectionState state() const { return _state; }
    bool isDisposed() const { return _isDisposed; }

    // ---- connection
    // Completes when the attempt has ended (it never fails its caller). While
    // another connect runs it waits for that one; while connected it does
    // nothing. The token used is the one the REST client holds at that moment,
    // else the given one.
    QCoro::Task<void> connect(QString token);
    // Closes the connection and stops every timer; the state becomes
    // disconnected. Keeps the token, the queue and the subscriptions.
    QCoro::Task<void> disconnect();
    // Ends the service for good.
    void dispose();
    void didChangeAppLifecycleState(platform::LifecycleState lifecycle);

    // ---- sign-in coupling
    // Follows the sign-in state: connects when it becomes authenticated with a
    // token, reconnects when that token is not the connection's, and forgets
    // the session and disconnects when it leaves authenticated.
    void onAuthStateChanged(const AuthState &next, const AuthState &previous);
    // Forgets the signed-in account: its token, the remembered chats, the
    // queued frames, and stops the reconnect monitor.
    void forgetSession();

    // ---- frames
    // Numbers the frame and writes it, or queues it while not connected (pings
    // are dropped then). True only when it was written to the open connection.
    bool send(const WSMessage &message);
    // Remembers the ids (for every later connect) and sends one "subscribe".
    void subscribeChats(const QStringList &chatIds);
    void sendTyping(const QString &chatId, bool isTyping);

    // ---- handler registry (see WSHandlerRegistry)
    QString registerHandler(const QString &type, WSHandler handler);
    QString registerHandler(const QString &type, WSHandlerFn handler);
    void unregisterHandler(const QString &id);
    void removeSpecificHandler(const QString &type, const WSHandler &handler);

    // ---- introspection
    QStringList subscribedChats() const { return _subscribedChats; }
    int queuedFrameCount() const;
    bool hasToken() const { return _token.has_value(); }
    int reconnectAttempts() const { return _reconnectAttempts; }
    std::optional<Timestamp> lastPongTime() const { return _lastPongTime; }

Q_SIGNALS:
    void stateChanged(lirune::WSConnectionState state);

private:
    struct Attempt;

    void setState(WSConnectionState next);
    QString _currentToken(const QString &fallback) const;
    QCoro::Task<void> _doConnect();
    void _onConnected();
    void _onWorking();
    void _onMessage(const QString &text);
    void _onError(const QString &error);
    void _onDone();
    void _onPong();
    bool _sendMessage(const WSMessage &message);
    void _enqueueMessage(const WSMessage &message);
    void _flushMessageQueue();
    void _dispatchReconnected();
    void _scheduleReconnect();
    void _startReconnectMonitor();
    QCoro::Task<void> _forceReconnect();
    void _startPing();
    void _startBackgroundPing();
    void _checkAndReconnect();
    void _sendPingWithTimeout();
    void _stopHeartbeatTimers();
    void _cancelAllTimers();
    void _setupNetworkListener();
    void _onConnectivityChanged(const platform::Connectivity::Kinds &kinds);
    void _failPendingHandshake();
    static void _retireChannel(std::unique_ptr<WSChannel> channel);
    qint64 _secondsSinceLastPong() const;

    ChannelFactory _channelFactory;
    TokenSource _tokenSource;
    WSConnectionState _state = WSConnectionState::disconnected;

    // frames
    std::unique_ptr<WSOutbox> _outbox;
    WSHandlerRegistry _registry;
    QStringList _subscribedChats; // in the order first added
    QSet<QString> _subscribedSet;

    // connection
    std::unique_ptr<WSChannel> _channel;
    std::optional<QString> _channelToken; // the token the current channel was opened with
    std::shared_ptr<Attempt> _attempt;    // the handshake being waited for
    bool _listening = false;
    std::optional<QString> _token;
    std::optional<Completer<bool>> _connectInProgress;
    bool _isDisposed = false;
    int _reconnectAttempts = 0;
    TimerHandle _pingTimer;
    TimerHandle _reconnectTimer;
    TimerHandle _pongTimeoutTimer;
    TimerHandle _reconnectMonitorTimer;
    TimerHandle _workingTimer; // from a connect until it counts as working
    bool _awaitingPong = false;
    std::optional<Timestamp> _lastPongTime;
    int _missedPongs = 0;
    bool _isOnline = true;
    Listeners<platform::Connectivity::Kinds>::Subscription _connectivitySubscription;
    Listeners<platform::LifecycleState>::Subscription _lifecycleSubscription;
    Lifetime _lifetime;
};

// The service of the running application. It follows the sign-in state of
// authServiceProvider from its creation on, and lives as long as the container.
extern const Provider<WebSocketService> webSocketServiceProvider;

} // namespace lirune
