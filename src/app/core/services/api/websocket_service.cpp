/*
 * Keeps one WebSocket to the backend open for the signed-in user and passes frames both ways.
 * connect runs _doConnect, which waits for a handshake with a time limit; success leads to
 * _onConnected, which starts the pings, sends queued frames and renews the chat subscriptions,
 * while failure leads to _scheduleReconnect. Lost connections, overdue pongs, a restored network,
 * a resumed app and a new sign-in lead back to connect, some through _forceReconnect. Channel
 * callbacks compare their channel with the current one, so a replaced channel cannot disturb its
 * successor.
 */
#include "core/services/api/websocket_service.h"

#include "core/constants/app_identity.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/ws_channel.h"
#include "core/services/api/ws_message.h"
#include "core/services/api/ws_outbox.h"
#include "core/services/offline_message_queue.h"
#include "core/services/session/session_scoped.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace lirune {

const Provider<WebSocketService> webSocketServiceProvider{
    "webSocketServiceProvider", [](AppContainer &c) {
        const std::shared_ptr<AuthService> auth = c.read(authServiceProvider);
        // Held weakly so that the socket does not keep the REST client alive. Once the client is
        // gone the token source answers none, and _currentToken falls back to the token it was
        // given.
        const std::weak_ptr<ApiClient> api = c.read(apiClientProvider);
        const auto factory = c.read(wsChannelFactoryProvider);
        auto ws = makeQObject<WebSocketService>(factory->create, [api]() -> std::optional<QString> {
            if (auto client = api.lock()) return client->token();
            return std::nullopt;
        });
        const AuthState &initial = auth->state();
        LOG_LINE("WS Provider", QStringLiteral("Initial auth state: %1, token: %2")
                                    .arg(QLatin1String(authStatusName(initial.status)),
                                         initial.token ? QStringLiteral("true") : QStringLiteral("false")));
        // stateChanged reports only later changes, so a user who is already signed in needs this
        // first connect. It is posted to run after the provider has finished building, and either
        // object may be gone by then.
        if (initial.isAuthenticatedWithToken()) {
            QPointer<WebSocketService> service(ws.get());
            QPointer<AuthService> source(auth.get());
            scheduler().post([service, source] {
                // The sign-in state may have moved on since the provider was built.
                if (!service || service->isDisposed() || !source) return;
                const AuthState &now = source->state();
                if (!now.isAuthenticatedWithToken()) return;
                LOG_LINE("WS Provider", QStringLiteral("Initial connect..."));
                service->connect(*now.token);
            });
        }
        WebSocketService *raw = ws.get();
        // raw is also the context object of the connection, so Qt drops the connection when the
        // service is destroyed and the lambda never sees a dangling pointer.
        QObject::connect(auth.get(), &AuthService::stateChanged, raw,
                         [raw](const AuthState &next, const AuthState &previous) {
                             raw->onAuthStateChanged(next, previous);
                         });
        return ws;
    }};
// The connection's account data: its token, remembered chats and queued frames.
const session::EndOfSession socketSessionEnd{session::EndStep::socketSession, [](AppContainer &c) {
                                                 if (auto ws = c.peek(webSocketServiceProvider)) ws->forgetSession();
                                             }};


namespace {

const QString kPing = QStringLiteral("ping");
const QString kPong = QStringLiteral("pong");
const QString kTimeoutError = QStringLiteral("WebSocket connection timeout");
const QString kChannelClosed = QStringLiteral("WebSocket channel closed");

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString lifecycleName(platform::LifecycleState s) {
    switch (s) {
    case platform::LifecycleState::resumed: return QStringLiteral("resumed");
    case platform::LifecycleState::inactive: return QStringLiteral("inactive");
    case platform::LifecycleState::paused: return QStringLiteral("paused");
    case platform::LifecycleState::detached: return QStringLiteral("detached");
    }
    return QStringLiteral("unknown");
}

// The result of one handshake. timedOut only selects the log line in _doConnect; a timeout is
// otherwise handled like any other failure.
struct HandshakeOutcome {
    bool ok = false;
    bool timedOut = false;
    QString error;
    static HandshakeOutcome success() { return {true, false, {}}; }
    static HandshakeOutcome failure(QString e) { return {false, false, std::move(e)}; }
    static HandshakeOutcome timeout() { return {false, true, kTimeoutError}; }
};

} // namespace

// One connect attempt: the handshake the attempt waits for and its time limit.
struct WebSocketService::Attempt {
    Completer<HandshakeOutcome> handshake;
    TimerHandle timeout;
};

WebSocketService::WebSocketService(ChannelFactory channelFactory, TokenSource tokenSource)
    : _channelFactory(std::move(channelFactory)), _tokenSource(std::move(tokenSource)),
      _outbox(std::make_unique<WSOutbox>()) {
    // Without a lifecycle or connectivity object on this platform the socket still connects and
    // backs off; it just does not react to those events.
    if (auto *lifecycle = platform::registry().get<platform::AppLifecycle>()) {
        _lifecycleSubscription =
            lifecycle->onChanged([this](platform::LifecycleState s) { didChangeAppLifecycleState(s); });
    }
    _setupNetworkListener();
}

WebSocketService::~WebSocketService() {
    // Ended first, so that coroutines still waiting stop at their alive check instead of using
    // members that are being destroyed.
    _lifetime.end();
    _connectivitySubscription.reset();
    _lifecycleSubscription.reset();
    _cancelAllTimers();
    // The handshake timer lives in the attempt, so _cancelAllTimers does not reach it.
    if (_attempt) _attempt->timeout.cancel();
    if (_channel) _retireChannel(std::move(_channel));
}

void WebSocketService::setState(WSConnectionState next) {
    // An unchanged state emits nothing. The new state is stored before the signal, so a slot that
    // calls back into the service already sees it.
    if (_state == next) return;
    _state = next;
    Q_EMIT stateChanged(next);
}

int WebSocketService::queuedFrameCount() const { return _outbox->size(); }

// The REST client renews the token on its own; every connect attempt uses the
// token it holds at that moment, so a renewed token reaches the next reconnect.
QString WebSocketService::_currentToken(const QString &fallback) const {
    // An empty token counts as none. If the client holds "B" and the fallback is "A", the result
    // is "B"; if the client holds nothing, it is "A".
    if (_tokenSource) {
        const std::optional<QString> current = _tokenSource();
        if (current && !current->isEmpty()) return *current;
    }
    return fallback;
}

// ---------------------------------------------------------------- connecting

QCoro::Task<void> WebSocketService::connect(QString token) {
    if (_isDisposed) co_return;
    auto alive = _lifetime.guard();
    // A second caller waits for the running attempt and returns with it, whatever its result. The
    // token it passed is not stored.
    if (_connectInProgress) {
        LOG_LINE("WS", QStringLiteral("Connection in progress, waiting..."));
        const SharedFuture<bool> running = _connectInProgress->future();
        co_await running;
        co_return;
    }
    if (_state == WSConnectionState::connected) {
        LOG_LINE("WS", QStringLiteral("Already connected"));
        co_return;
    }
    // Token and completer are set before the state changes, because a slot of stateChanged may
    // call connect again at once and must find the attempt in progress.
    _token = token;
    _connectInProgress.emplace();
    setState(WSConnectionState::connecting);
    co_await _doConnect();
    if (!alive) co_return;
    if (_connectInProgress) {
        // The member is cleared before completing, so a waiting caller that resumes at once and
        // connects again does not find the finished attempt. The value true says only that the
        // attempt ended; _state tells whether it succeeded.
        Completer<bool> done = std::move(*_connectInProgress);
        _connectInProgress.reset();
        done.complete(true);
    }
}

QCoro::Task<void> WebSocketService::_doConnect() {
    auto alive = _lifetime.guard();
    const QString token = _currentToken(_token.value_or(QString()));
    _token = token;
    const QString base = ApiConfig::wsUrl();
    // Percent-encoding keeps characters such as & and + in the token from changing the query. The
    // log line below uses base because url contains the token.
    const QString url = base + QStringLiteral("?device_type=") + QLatin1String(identity::kDeviceType)
                        + QStringLiteral("&token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    LOG_LINE("WS", QStringLiteral("Connecting to: ") + base);

    if (_channel) _retireChannel(std::move(_channel));
    // Stays false until _onConnected. Until then an error or a close counts as a failed handshake,
    // not as a lost connection.
    _listening = false;
    _failPendingHandshake();
    auto attempt = std::make_shared<Attempt>();
    _attempt = attempt;
    _channel = _channelFactory ? _channelFactory() : nullptr;
    // Remembers the token this channel was opened with, so that onAuthStateChanged can tell a new
    // sign-in from a token that is already in use.
    _channelToken = token;
    WSChannel *channel = _channel.get();
    if (channel) {
        // Timer and callbacks hold the attempt weakly, so one that fires after the attempt is over
        // finds nothing to complete.
        std::weak_ptr<Attempt> weakAttempt = attempt;
        attempt->timeout = scheduler().singleShot(kHandshakeTimeoutMs, [weakAttempt] {
            if (auto a = weakAttempt.lock()) a->handshake.complete(HandshakeOutcome::timeout());
        });
        QPointer<WebSocketService> self(this);
        WSChannel::Listener listener;
        listener.opened = [weakAttempt] {
            if (auto a = weakAttempt.lock()) a->handshake.complete(HandshakeOutcome::success());
        };
        // The captured channel pointer is only compared, never dereferenced, so the callback does
        // not depend on that channel still existing.
        listener.text = [self, channel](const QString &text) {
            if (self && self->_listening && self->_channel.get() == channel) self->_onMessage(text);
        };
        listener.binary = [self, channel] {
            if (self && self->_listening && self->_channel.get() == channel) {
                LOG_LINE("WS", QStringLiteral("Parse error: binary frame"));
            }
        };
        // Error texts may quote the URL: never with its token.
        listener.error = [self, channel, weakAttempt, url, base](QString error) {
            error.replace(url, base);
            if (self && self->_listening && self->_channel.get() == channel) {
                self->_onError(error);
                return;
            }
            if (auto a = weakAttempt.lock()) a->handshake.complete(HandshakeOutcome::failure(error));
        };
        listener.closed = [self, channel, weakAttempt] {
            if (self && self->_listening && self->_channel.get() == channel) {
                self->_onDone();
                return;
            }
            if (auto a = weakAttempt.lock()) {
                a->handshake.complete(HandshakeOutcome::failure(QStringLiteral("WebSocket closed during the handshake")));
            }
        };
        channel->open(url, std::move(listener));
    } else {
        // Having no channel takes the same path as a refused connection, including the back-off.
        attempt->handshake.complete(HandshakeOutcome::failure(QStringLiteral("no WebSocket channel")));
    }

    HandshakeOutcome outcome = co_await attempt->handshake.future();
    if (!alive) co_return;
    attempt->timeout.cancel();
    // A newer attempt may have taken the member during the wait, and that one must stay.
    if (_attempt == attempt) _attempt.reset();
    // The handshake may have succeeded on a channel that disconnect() took away before this
    // coroutine resumed. Such a success is turned into a failure, so _onConnected never runs
    // without its channel.
    if (outcome.ok && (_isDisposed || !channel || _channel.get() != channel)) {
        outcome = HandshakeOutcome::failure(kChannelClosed);
    }
    if (outcome.ok) {
        // An exception from the work done on connecting, such as one thrown by a reconnect
        // handler, counts as a failed connection and drops the channel.
        try {
            _onConnected();
            co_return;
        } catch (const std::exception &e) {
            outcome = HandshakeOutcome::failure(QString::fromUtf8(e.what()));
        }
    }
    // Only this attempt's own channel is dropped; a different one in the member belongs to a later
    // connect.
    if (channel && _channel.get() == channel) {
        _listening = false;
        _channelToken.reset();
        _retireChannel(std::move(_channel));
    }
    if (outcome.timedOut) LOG_LINE("WS", QStringLiteral("Connection timeout: ") + outcome.error);
    else LOG_LINE("WS", QStringLiteral("Connection error: ") + outcome.error);
    if (!_isDisposed) setState(WSConnectionState::disconnected);
    _scheduleReconnect();
}

void WebSocketService::_onConnected() {
    // Listening and the connected state come before the flush and the subscribe frame below,
    // because send() only queues frames in any other state.
    _listening = true;
    setState(WSConnectionState::connected);
    // The attempt count starts again only once this connection has proven
    // itself (_onWorking): one that drops at once keeps the back-off growing.
    _workingTimer = scheduler().singleShot(kWorkingAfterMs, [this] { _onWorking(); });
    // Counts as a pong, so that a time left from the previous connection does not make the first
    // ping check take the new one for dead.
    _lastPongTime = scheduler().now();
    _reconnectTimer.cancel();
    _startPing();
    LOG_LINE("WS", QStringLiteral("Connected successfully"));
    _flushMessageQueue();
    // The full list of remembered chats is sent after each connect, in the order in which they
    // were first added.
    if (!_subscribedChats.isEmpty()) {
        LOG_LINE("WS", QStringLiteral("Re-subscribing to %1 chats").arg(_subscribedChats.size()));
        Json data = Json::object();
        Json ids = Json::array();
        for (const QString &id : _subscribedChats) ids.push_back(toStd(id));
        data["chat_ids"] = std::move(ids);
        send(WSMessage{QStringLiteral("subscribe"), std::nullopt, std::move(data)});
    }
    // Runs last, when the subscriptions have already been sent. It runs for the first connection
    // too, not only for later ones.
    _dispatchReconnected();
}

void WebSocketService::_onWorking() {
    if (_isDisposed || _state != WSConnectionState::connected) return;
    _reconnectAttempts = 0;
    LOG_LINE("WS", QStringLiteral("Connection is working"));
    // Texts that waited go out now that the server is reachable. A socket
    // that keeps dropping starts no drain, so a server that fails meanwhile
    // does not use up their tries.
    OfflineMessageQueue::instance().processQueue();
}

// A connect waiting for its handshake on a channel that is being dropped
// fails on its own, after the current step (it then schedules a back-off try).
void WebSocketService::_failPendingHandshake() {
    // Taking the attempt out of the member makes a second call do nothing, and the posted task
    // keeps the attempt alive until it has been completed.
    if (auto attempt = std::exchange(_attempt, nullptr)) {
        scheduler().post([attempt] { attempt->handshake.complete(HandshakeOutcome::failure(kChannelClosed)); });
    }
}

namespace {

// Channels are destroyed after the current step: the one being dropped may be
// the one whose callback is running.
void destroyLater(std::shared_ptr<WSChannel> channel) {
    // The task is empty on purpose: its capture holds the channel until the scheduler has run and
    // released it.
    scheduler().post([channel] {});
}

// The coroutine owns the channel while it closes, because the service that dropped it may be
// destroyed in the meantime.
QCoro::Task<void> closeAndDestroy(std::shared_ptr<WSChannel> channel) {
    try {
        co_await channel->close();
    } catch (const std::exception &) {
        // a channel that is being dropped has nothing left to report
    }
    destroyLater(std::move(channel));
}

} // namespace

void WebSocketService::_retireChannel(std::unique_ptr<WSChannel> channel) {
    if (!channel) return;
    channel->detach();
    // Starts the close without waiting for it, unlike disconnect(), so the destructor can use this
    // as well.
    closeAndDestroy(std::shared_ptr<WSChannel>(std::move(channel)));
}

void WebSocketService::_onError(const QString &error) {
    LOG_LINE("WS", QStringLiteral("Error: ") + error);
    // Leaving the connected state first makes frames sent from here on go to the outbox. The
    // channel itself stays in _channel until the next connect or disconnect retires it, so it is
    // not destroyed inside its own callback.
    setState(WSConnectionState::disconnected);
    _stopHeartbeatTimers();
    _scheduleReconnect();
}

void WebSocketService::_onDone() {
    LOG_LINE("WS", QStringLiteral("Connection closed"));
    setState(WSConnectionState::disconnected);
    _stopHeartbeatTimers();
    _scheduleReconnect();
}

// ---------------------------------------------------------------- back-off

void WebSocketService::_scheduleReconnect() {
    if (_isDisposed) return;
    // At the limit the growing back-off ends, and the slower periodic monitor takes over until a
    // connection stands.
    if (_reconnectAttempts >= kMaxReconnectAttempts) {
        LOG_LINE("WS", QStringLiteral("Max reconnect attempts reached, will retry when app resumes"));
        setState(WSConnectionState::disconnected);
        _startReconnectMonitor();
        return;
    }
    // After forgetSession there is no token, so a lost connection is not retried and the state set
    // by the caller remains.
    if (!_token) return;
    setState(WSConnectionState::reconnecting);
    // 2, 4, 8, 16, 32, then 60 seconds.
    const qint64 delay = _reconnectAttempts >= 5 ? kMaxBackoffSeconds
                                                 : std::clamp<qint64>(qint64(2) << _reconnectAttempts, 2, kMaxBackoffSeconds);
    // Counted after the delay was derived: 0 earlier attempts give 2 << 0 = 2 seconds and 4 give 2
    // << 4 = 32. From 5 on the fixed maximum applies, so the shift cannot grow without limit.
    ++_reconnectAttempts;
    LOG_LINE("WS", QStringLiteral("Reconnecting in %1s (attempt %2)").arg(delay).arg(_reconnectAttempts));
    _reconnectTimer = scheduler().singleShot(delay * 1000, [this] {
        if (_isDisposed) return;
        // The token is read when the timer fires, not when it was set, so a sign-out in between
        // stops the retry.
        if (_token) connect(*_token);
    });
}

void WebSocketService::_startReconnectMonitor() {
    _reconnectMonitorTimer = scheduler().periodic(kReconnectMonitorMs, [this] {
        if (_isDisposed || _state == WSConnectionState::connected) {
            _reconnectMonitorTimer.cancel();
            return;
        }
        // Acts only when disconnected; a connect or a back-off already under way is left alone.
        // The timer keeps ticking until a connection stands.
        if (_token && _state == WSConnectionState::disconnected) {
            LOG_LINE("WS", QStringLiteral("Reconnect monitor: attempting reconnect..."));
            // Without this a failed try would hit the limit again at once, instead of going
            // through a new series of growing delays.
            _reconnectAttempts = 0;
            connect(*_token);
        }
    });
}

QCoro::Task<void> WebSocketService::_forceReconnect() {
    if (_isDisposed) co_return;
    auto alive = _lifetime.guard();
    // The old connection has to come down first, because connect() returns early while the state
    // is connected. The token is read only after this wait, since a sign-out may have cleared it.
    co_await disconnect();
    if (!alive || _isDisposed) co_return;
    _reconnectAttempts = 0;
    if (_token) co_await connect(*_token);
}

// ---------------------------------------------------------------- disconnecting

QCoro::Task<void> WebSocketService::disconnect() {
    auto alive = _lifetime.guard();
    // Cancelled before the wait below, so that no retry or ping fires while the channel is
    // closing.
    _cancelAllTimers();
    _listening = false;
    _failPendingHandshake();
    // Moved into a local so that _channel is empty during the wait. A connect that starts
    // meanwhile can install its own channel, which the check at the end then notices.
    std::unique_ptr<WSChannel> channel = std::move(_channel);
    _channelToken.reset();
    if (channel) {
        channel->detach();
        std::optional<QString> error;
        try {
            error = co_await channel->close();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!alive) co_return;
        if (error) LOG_LINE("WS", QStringLiteral("Error closing channel: ") + *error);
        destroyLater(std::shared_ptr<WSChannel>(std::move(channel)));
    }
    // A connect that began while the old channel was closing owns the state now.
    if (!_isDisposed && !_channel) setState(WSConnectionState::disconnected);
    LOG_LINE("WS", QStringLiteral("Disconnected"));
}

void WebSocketService::dispose() {
    if (_isDisposed) return;
    // Set before disconnect() runs, so that it reports no state change and a handshake that fails
    // because of it schedules no retry.
    _isDisposed = true;
    LOG_LINE("WS", QStringLiteral("Disposing WebSocket service"));
    _lifecycleSubscription.reset();
    _connectivitySubscription.reset();
    _cancelAllTimers();
    disconnect();
    _registry.clear();
    _outbox->clear();
}

void WebSocketService::forgetSession() {
    // The retry paths test _token, so clearing it stops them. The socket itself is not closed
    // here, and registered handlers stay.
    _token.reset();
    _subscribedChats.clear();
    _subscribedSet.clear();
    _outbox->clear();
    _reconnectMonitorTimer.cancel();
    _reconnectAttempts = 0;
    _missedPongs = 0;
    _awaitingPong = false;
    // With its timer cancelled nothing would move the service out of the reconnecting state, so it
    // is set to disconnected by hand.
    if (_state == WSConnectionState::reconnecting) {
        _reconnectTimer.cancel();
        setState(WSConnectionState::disconnected);
    }
    LOG_LINE("WS", QStringLiteral("Session data cleared"));
}

void WebSocketService::onAuthStateChanged(const AuthState &next, const AuthState &previous) {
    LOG_LINE("WS Provider", QStringLiteral("Auth state changed: %1 -> %2")
                                .arg(QLatin1String(authStatusName(previous.status)),
                                     QLatin1String(authStatusName(next.status))));
    if (_isDisposed) return;
    if (next.isAuthenticatedWithToken()) {
        // In the reconnecting state this connects at once instead of waiting for the back-off
        // timer. While connecting, no second attempt is started.
        if (_state != WSConnectionState::connected && _state != WSConnectionState::connecting) {
            LOG_LINE("WS Provider", QStringLiteral("Connecting due to auth change..."));
            connect(*next.token);
        } else if (previous.token != next.token && _channelToken && *_channelToken != _currentToken(*next.token)) {
            // A new sign-in (its own token differs) while the old connection
            // stands. A token the REST client renewed meanwhile is no sign-in:
            // the standing connection stays and the next reconnect uses it.
            LOG_LINE("WS Provider", QStringLiteral("Signed in with another token, reconnecting..."));
            // _forceReconnect takes its token from the member, so the new one has to be stored
            // first.
            _token = *next.token;
            _forceReconnect();
        }
    } else if (next.status != AuthStatus::authenticated && previous.status == AuthStatus::authenticated) {
        // The token goes before the connection does, so a handshake that fails because of the
        // disconnect finds no token and is not retried.
        forgetSession();
        disconnect();
    }
}

// ---------------------------------------------------------------- heartbeat

qint64 WebSocketService::_secondsSinceLastPong() const {
    // Before the first connection there is no time to compare, and 0 never counts as overdue. The
    // division drops fractions: 1,999,999 microseconds give 1 second.
    if (!_lastPongTime) return 0;
    return (scheduler().now().micros() - _lastPongTime->micros()) / 1'000'000;
}

// This loop and the background one keep their timer in the same member, so cancelling _pingTimer
// stops whichever was started last.
void WebSocketService::_startPing() {
    _pingTimer = scheduler().periodic(kPingIntervalMs, [this] {
        if (_isDisposed) {
            _pingTimer.cancel();
            return;
        }
        if (_state != WSConnectionState::connected) return;
        // Checked before the next ping is sent. _forceReconnect cancels this timer through
        // disconnect(), and _onConnected starts a new one.
        if (_lastPongTime && _secondsSinceLastPong() > kPongMaxAgeSeconds) {
            LOG_LINE("WS", QStringLiteral("Pong timeout detected, forcing reconnect"));
            _forceReconnect();
            return;
        }
        send(WSMessage{kPing, std::nullopt, std::nullopt});
    });
}

// Only sends pings and does not judge the age of the last pong; _checkAndReconnect does that when
// the app resumes.
void WebSocketService::_startBackgroundPing() {
    _pingTimer = scheduler().periodic(kBackgroundPingIntervalMs, [this] {
        if (_isDisposed) {
            _pingTimer.cancel();
            return;
        }
        if (_state == WSConnectionState::connected) send(WSMessage{kPing, std::nullopt, std::nullopt});
    });
}

void WebSocketService::_onPong() {
    _awaitingPong = false;
    _lastPongTime = scheduler().now();
    // Any pong sets the count back, so only resume checks that fail in a row add up to a
    // reconnect.
    _missedPongs = 0;
    _pongTimeoutTimer.cancel();
}

void WebSocketService::didChangeAppLifecycleState(platform::LifecycleState lifecycle) {
    LOG_LINE("WS", QStringLiteral("App lifecycle changed: ") + lifecycleName(lifecycle));
    if (_isDisposed) return;
    if (lifecycle == platform::LifecycleState::resumed) {
        // Brings back the foreground ping, with its check for overdue pongs, after the background
        // one. The inactive and detached states are only logged.
        if (_state == WSConnectionState::connected) _startPing();
        _checkAndReconnect();
    } else if (lifecycle == platform::LifecycleState::paused) {
        _startBackgroundPing();
    }
}

void WebSocketService::_checkAndReconnect() {
    if (!_token) return;
    // Tested before the state, because a socket that died while the app was paused may still be
    // marked as connected.
    if (_lastPongTime && _secondsSinceLastPong() > kStaleAfterSeconds) {
        LOG_LINE("WS", QStringLiteral("Connection seems stale, reconnecting..."));
        _forceReconnect();
        return;
    }
    // If the last pong is recent enough, a connect or back-off that is already running is left to
    // finish.
    if (_state == WSConnectionState::disconnected) {
        LOG_LINE("WS", QStringLiteral("Reconnecting after resume..."));
        _reconnectAttempts = 0;
        connect(*_token);
    } else if (_state == WSConnectionState::connected) {
        _sendPingWithTimeout();
    }
}

void WebSocketService::_sendPingWithTimeout() {
    if (_isDisposed) return;
    // _onPong clears this flag and cancels the timer, so the callback below counts only a ping
    // that stayed without an answer.
    _awaitingPong = true;
    send(WSMessage{kPing, std::nullopt, std::nullopt});
    _pongTimeoutTimer = scheduler().singleShot(kResumePongTimeoutMs, [this] {
        if (_isDisposed || !_awaitingPong) return;
        ++_missedPongs;
        LOG_LINE("WS", QStringLiteral("Pong timeout (count: %1/%2)").arg(_missedPongs).arg(kMaxMissedPongs));
        if (_missedPongs >= kMaxMissedPongs) {
            LOG_LINE("WS", QStringLiteral("Too many pong timeouts, reconnecting..."));
            _missedPongs = 0;
            _forceReconnect();
        }
    });
}

// Leaves the reconnect and monitor timers alone, unlike _cancelAllTimers, since a lost connection
// still needs them. Stopping _workingTimer keeps a connection that dropped early from resetting
// the attempt count.
void WebSocketService::_stopHeartbeatTimers() {
    _pingTimer.cancel();
    _pongTimeoutTimer.cancel();
    _workingTimer.cancel();
}

void WebSocketService::_cancelAllTimers() {
    _pingTimer.cancel();
    _workingTimer.cancel();
    _reconnectTimer.cancel();
    _pongTimeoutTimer.cancel();
    _reconnectMonitorTimer.cancel();
}

void WebSocketService::_setupNetworkListener() {
    auto *connectivity = platform::registry().get<platform::Connectivity>();
    if (!connectivity) return;
    _connectivitySubscription =
        connectivity->onChanged([this](const platform::Connectivity::Kinds &kinds) { _onConnectivityChanged(kinds); });
}

void WebSocketService::_onConnectivityChanged(const platform::Connectivity::Kinds &kinds) {
    // An empty set means offline, and so does one that holds none next to another kind.
    const bool online = !kinds.isEmpty() && !kinds.contains(platform::ConnectivityKind::none);
    const bool was = _isOnline;
    _isOnline = online;
    LOG_LINE("WS", QStringLiteral("Network status changed: %1 (was: %2)").arg(boolText(online), boolText(was)));
    // Only the step from offline to online leads to a reconnect. A switch between two networks
    // without an offline report in between does nothing here.
    if (_isDisposed || was || !online || !_token) return;
    LOG_LINE("WS", QStringLiteral("Network restored, attempting reconnect..."));
    _reconnectAttempts = 0;
    // A full reconnect, because the state may still say connected for a socket that belonged to
    // the lost network.
    _forceReconnect();
}

// ---------------------------------------------------------------- frames

bool WebSocketService::send(const WSMessage &message) {
    if (_isDisposed) return false;
    // Numbered before the state is looked at, so a frame that has to wait is queued with its
    // number.
    const WSMessage numbered = _outbox->number(message);
    if (_state == WSConnectionState::connected) return _sendMessage(numbered);
    // A ping or pong tells something only about the connection of the moment, so it is dropped
    // rather than sent later. The result false thus covers both dropped and queued frames.
    if (numbered.type == kPing || numbered.type == kPong) return false;
    _enqueueMessage(numbered);
    return false;
}

bool WebSocketService::_sendMessage(const WSMessage &message) {
    std::optional<QString> error;
    if (!_channel) {
        error = QStringLiteral("WebSocket is not open");
    } else {
        try {
            error = _channel->sendText(message.toJsonString());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (error) {
        LOG_LINE("WS", QStringLiteral("Send error: ") + *error);
        // A frame that could not be sent waits in the outbox for the flush of the next connect; it
        // is not retried here.
        _enqueueMessage(message);
        return false;
    }
    return true;
}

void WebSocketService::_enqueueMessage(const WSMessage &message) { _outbox->enqueue(message); }

void WebSocketService::_flushMessageQueue() {
    if (_outbox->isEmpty()) return;
    LOG_LINE("WS", QStringLiteral("Flushing %1 queued messages").arg(_outbox->size()));
    // The queue is emptied before the loop because _sendMessage puts failed frames back into the
    // same outbox, and looping over it directly could go on without end.
    const QList<WSMessage> pending = _outbox->takeAll();
    for (qsizetype i = 0; i < pending.size(); ++i) {
        // The state can change while frames are being sent. If it does before index 2 of 5, the
        // frames at 2, 3 and 4 go back to the outbox.
        if (_state != WSConnectionState::connected) {
            for (qsizetype j = i; j < pending.size(); ++j) _outbox->enqueue(pending[j]);
            return;
        }
        // Goes past send(), because these frames were numbered before they were queued.
        _sendMessage(pending[i]);
    }
}

void WebSocketService::_onMessage(const QString &text) {
    std::optional<Json> frame;
    QString type;
    try {
        frame = parseJson(text);
        if (!frame) throw JsonReadError("frame is not JSON");
        const JsonReader r(*frame);
        // A frame without a type is still dispatched, under the empty type. The seq read below
        // serves only as a check: if it throws, the frame is dropped.
        type = r.textOrNull("type").value_or(QString());
        (void)r.integerOrNull("seq");
    } catch (const std::exception &e) {
        LOG_LINE("WS", QStringLiteral("Parse error: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Outside the try block, so an exception from a handler is not logged as a parse error.
    // Handlers registered for pong run before _onPong updates the heartbeat.
    _registry.dispatch(type, *frame);
    if (type == kPong) _onPong();
}

void WebSocketService::_dispatchReconnected() { _registry.dispatchReconnected(); }

void WebSocketService::subscribeChats(const QStringList &chatIds) {
    for (const QString &id : chatIds) {
        // The set answers quickly whether a chat is known, and the list keeps the order for
        // subscribing again. Both must change together.
        if (!_subscribedSet.contains(id)) {
            _subscribedSet.insert(id);
            _subscribedChats.append(id);
        }
    }
    Json ids = Json::array();
    // Sends the ids as given, including those already remembered, so a repeated call subscribes
    // them again.
    for (const QString &id : chatIds) ids.push_back(toStd(id));
    Json data = Json::object();
    data["chat_ids"] = std::move(ids);
    send(WSMessage{QStringLiteral("subscribe"), std::nullopt, std::move(data)});
}

void WebSocketService::sendTyping(const QString &chatId, bool isTyping) {
    Json data = Json::object();
    data["chat_id"] = toStd(chatId);
    data["action"] = isTyping ? "start" : "stop";
    // While there is no connection this frame is handed to the outbox like any other; the result
    // of send() is not looked at.
    send(WSMessage{QStringLiteral("typing"), std::nullopt, std::move(data)});
}

QString WebSocketService::registerHandler(const QString &type, WSHandler handler) {
    return _registry.registerHandler(type, std::move(handler));
}

QString WebSocketService::registerHandler(const QString &type, WSHandlerFn handler) {
    // The function is wrapped in a handler the caller never gets to see, so it can be removed by
    // the returned id but not through removeSpecificHandler.
    return _registry.registerHandler(type, makeWSHandler(std::move(handler)));
}

void WebSocketService::unregisterHandler(const QString &id) { _registry.unregisterHandler(id); }

void WebSocketService::removeSpecificHandler(const QString &type, const WSHandler &handler) {
    _registry.removeSpecificHandler(type, handler);
}

} // namespace lirune
