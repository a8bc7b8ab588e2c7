// Connection life of the WebSocket service on the fake clock with a fake
// channel: handshake limit, back-off and monitor, heartbeat and pong watchdog,
// lifecycle and network reactions, the sign-in coupling, logout and disposal.
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_channel.h"
#include "core/services/offline_message_queue.h"
#include "core/services/session/session_data.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "fake_web_socket.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using platform::ConnectivityKind;
using platform::LifecycleState;
using Mode = test::FakeWebSockets::Mode;

namespace {

int countLog(const QString &needle) {
    int n = 0;
    for (const QString &l : test::capturedLog()) n += l.contains(needle) ? 1 : 0;
    return n;
}

int indexInLog(const QString &needle) {
    const QStringList log = test::capturedLog();
    for (int i = 0; i < log.size(); ++i)
        if (log[i].contains(needle)) return i;
    return -1;
}

AuthState authState(AuthStatus status, std::optional<QString> token = std::nullopt) {
    AuthState s;
    s.status = status;
    s.token = std::move(token);
    return s;
}

Json userJson(const char *uuid) {
    Json u = Json::object();
    u["id"] = 7;
    u["uuid"] = uuid;
    u["username"] = "alice";
    u["nickname"] = "Alice";
    return u;
}

} // namespace

Q_DECLARE_METATYPE(AuthStatus)

class WebSocketConnectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeScheduler> _sched;
    std::unique_ptr<test::FakePlatform> _platform;
    std::unique_ptr<test::FakeWebSockets> _sockets;
    std::optional<QString> _restToken;
    std::unique_ptr<WebSocketService> _ws;

    void settle() {
        for (int i = 0; i < 4; ++i) _sched->flush();
    }
    void makeService() {
        _ws = std::make_unique<WebSocketService>(_sockets->factory(), [this] { return _restToken; });
    }
    void connectNow(const QString &token = QStringLiteral("tok-A")) {
        _ws->connect(token);
        settle();
        QCOMPARE(_ws->state(), WSConnectionState::connected);
    }
    int pings() const {
        int n = 0;
        for (const Json &f : _sockets->allSentFrames()) n += f["type"] == "ping" ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init() {
        _sched = std::make_unique<FakeScheduler>();
        _platform = std::make_unique<test::FakePlatform>();
        _sockets = std::make_unique<test::FakeWebSockets>();
        _restToken.reset();
        makeService();
        OfflineMessageQueue::resetForTests();
        test::clearLog();
    }
    void cleanup() {
        _ws.reset();
        settle();
        OfflineMessageQueue::resetForTests();
        _sockets.reset();
        _platform.reset();
        _sched.reset();
    }

    // The URL carries the device type and the token; the log shows it without
    // its query, and never the token, not even inside an error text.
    void urlAndLogKeepTheTokenOut() {
        _sockets->mode = Mode::refuse;
        _sockets->refuseError = QStringLiteral("Handshake failed for wss://127.0.0.1:8443/api/v1/ws?device_type=macos&token=tok-SECRET-1");
        _ws->connect(QStringLiteral("tok-SECRET-1"));
        settle();
        QCOMPARE(_sockets->last().url, QStringLiteral("wss://127.0.0.1:8443/api/v1/ws?device_type=macos&token=tok-SECRET-1"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connecting to: wss://127.0.0.1:8443/api/v1/ws")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: Handshake failed for")));
        QVERIFY(!test::capturedLog().join('\n').contains(QStringLiteral("SECRET")));
        QVERIFY(!test::logContains(QStringLiteral("/ws?")));
    }

    // The token the REST client holds is used at every attempt, so a renewed
    // token reaches the next reconnect.
    void everyAttemptReadsTheCurrentToken() {
        _restToken = QStringLiteral("renewed-1");
        connectNow(QStringLiteral("from-sign-in"));
        QVERIFY(_sockets->last().url.endsWith(QStringLiteral("&token=renewed-1")));
        _restToken = QStringLiteral("renewed-2");
        _sockets->last().close();
        _sched->advance(2000);
        settle();
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        QVERIFY(_sockets->last().url.endsWith(QStringLiteral("&token=renewed-2")));
        // Without a REST token, the one given to connect is used.
        _restToken.reset();
        _sockets->last().close();
        _sched->advance(2000);
        settle();
        QVERIFY(_sockets->last().url.endsWith(QStringLiteral("&token=renewed-2")));
    }

    // 15 s for the handshake; a second connect meanwhile only waits; once
    // connected a further connect does nothing.
    void handshakeLimitAndSingleConnect() {
        _sockets->mode = Mode::hang;
        _ws->connect(QStringLiteral("tok-A"));
        _ws->connect(QStringLiteral("tok-A"));
        QCOMPARE(_sockets->opened(), 1);
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection in progress, waiting...")));
        _sched->advance(14999);
        QCOMPARE(_ws->state(), WSConnectionState::connecting);
        _sched->advance(1);
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection timeout: WebSocket connection timeout")));
        QCOMPARE(_ws->state(), WSConnectionState::reconnecting);
        QVERIFY(_sockets->last().detached && _sockets->last().closeRequested); // the hung socket is dropped
        _sockets->mode = Mode::succeed;
        _sched->advance(2000);
        settle();
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        _ws->connect(QStringLiteral("tok-A"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Already connected")));
        QCOMPARE(_sockets->opened(), 2);
    }

    // Failures wait 2, 4, 8, 16, 32 and then 60 s; the 20th failed try hands
    // over to the 120 s monitor, whose try starts a new series; success
    // resets the count.
    void backoffSeriesAndMonitor() {
        _sockets->mode = Mode::refuse;
        _ws->connect(QStringLiteral("tok-A"));
        settle();
        QList<int> delays{2, 4, 8, 16, 32};
        while (delays.size() < 20) delays << 60;
        for (int i = 0; i < delays.size(); ++i) {
            QCOMPARE(_ws->state(), WSConnectionState::reconnecting);
            QVERIFY2(test::logContains(QStringLiteral("[WS] Reconnecting in %1s (attempt %2)").arg(delays[i]).arg(i + 1)),
                     qPrintable(QString::number(i)));
            QCOMPARE(_sched->nextDueIn(), qint64(delays[i]) * 1000);
            _sched->advance(delays[i] * 1000 - 1);
            QCOMPARE(_sockets->opened(), i + 1);
            _sched->advance(1);
            settle();
            QCOMPARE(_sockets->opened(), i + 2);
        }
        QVERIFY(test::logContains(QStringLiteral("[WS] Max reconnect attempts reached, will retry when app resumes")));
        QCOMPARE(_ws->state(), WSConnectionState::disconnected);
        QCOMPARE(_sched->nextDueIn(), qint64(120000));
        QCOMPARE(_sched->pendingTimers(), 1);

        _sched->advance(120000);
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnect monitor: attempting reconnect...")));
        QCOMPARE(_sockets->opened(), 22);
        QCOMPARE(_ws->state(), WSConnectionState::reconnecting);
        QCOMPARE(_ws->reconnectAttempts(), 1);
        QCOMPARE(countLog(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")), 2);

        _sockets->mode = Mode::succeed;
        _sockets->autoPong = true;
        _sched->advance(2000);
        settle();
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        QCOMPARE(_ws->reconnectAttempts(), 0);
        // The monitor ends at its next tick; then only the ping timer remains.
        _sched->advance(120000);
        settle();
        QCOMPARE(_sched->pendingTimers(), 1);
        QCOMPARE(countLog(QStringLiteral("[WS] Reconnect monitor: attempting reconnect...")), 1);
    }

    void successResetsTheSeries() {
        connectNow();
        _sockets->last().close();
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection closed")));
        _sched->advance(2000);
        settle();
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        _sockets->last().close();
        QCOMPARE(countLog(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")), 2);
        QCOMPARE(_sched->nextDueIn(), qint64(2000));
    }

    // An error and then the end of the stream schedule twice: the second
    // replaces the first timer and the count moves on by two.
    void errorThenDoneSchedulesTwice() {
        connectNow();
        _sockets->last().fail(QStringLiteral("Connection reset by peer"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Error: Connection reset by peer")));
        _sockets->last().close();
        QCOMPARE(_ws->reconnectAttempts(), 2);
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in 4s (attempt 2)")));
        QCOMPARE(_sched->pendingTimers(), 1);
        QCOMPARE(_sched->nextDueIn(), qint64(4000));
    }

    // At a 30 s ping tick, a pong more than 60 whole seconds old rebuilds the
    // connection instead of pinging; exactly 60 s still pings.
    void pongAgeAtPingTick_data() {
        QTest::addColumn<int>("pongAtMs");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("60 s old") << 30000 << false;
        QTest::newRow("61 s old") << 29000 << true;
    }
    void pongAgeAtPingTick() {
        QFETCH(int, pongAtMs);
        QFETCH(bool, rebuilt);
        connectNow();
        _sched->advance(pongAtMs);
        _sockets->last().deliver(QStringLiteral(R"({"type":"pong"})"));
        _sched->advance(90000 - pongAtMs); // ticks at 30, 60 and 90 s
        settle();
        QCOMPARE(test::logContains(QStringLiteral("[WS] Pong timeout detected, forcing reconnect")), rebuilt);
        QCOMPARE(_sockets->opened(), rebuilt ? 2 : 1);
        QCOMPARE(pings(), rebuilt ? 2 : 3);
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        QVERIFY(!rebuilt || _sockets->sockets.first()->closeRequested);
    }

    // A server that never answers costs a rebuild at the third tick.
    void silentServerIsCaughtAtNinetySeconds() {
        connectNow();
        _sched->advance(89999);
        QCOMPARE(_sockets->opened(), 1);
        _sched->advance(1);
        settle();
        QCOMPARE(_sockets->opened(), 2);
    }

    // Paused: a 15 s ping with no age test. Resumed after more than 120 s
    // without a pong: rebuilt; after exactly 120 s: a resume ping instead.
    void resumeAfterLongPause_data() {
        QTest::addColumn<int>("pausedMs");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("120 s") << 120000 << false;
        QTest::newRow("121 s") << 121000 << true;
    }
    void resumeAfterLongPause() {
        QFETCH(int, pausedMs);
        QFETCH(bool, rebuilt);
        connectNow();
        _platform->lifecycle->set(LifecycleState::paused);
        QVERIFY(test::logContains(QStringLiteral("[WS] App lifecycle changed: paused")));
        _sched->advance(pausedMs);
        QCOMPARE(pings(), 8); // every 15 s, and no rebuild while paused
        QCOMPARE(_sockets->opened(), 1);
        _platform->lifecycle->set(LifecycleState::resumed);
        settle();
        QCOMPARE(test::logContains(QStringLiteral("[WS] Connection seems stale, reconnecting...")), rebuilt);
        QCOMPARE(_sockets->opened(), rebuilt ? 2 : 1);
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        if (!rebuilt) QCOMPARE(_sockets->last().sentTypes().last(), QStringLiteral("ping"));
    }

    // Resume pings: each unanswered one counts; the third in a row rebuilds
    // the connection and starts the count again; any pong clears it.
    void unansweredResumePings() {
        connectNow();
        const auto resume = [this] { _platform->lifecycle->set(LifecycleState::resumed); };
        resume();
        _sched->advance(10000);
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 1/3)")));
        resume();
        _sockets->last().deliver(QStringLiteral(R"({"type":"pong"})"));
        _sched->advance(10000);
        QVERIFY(!test::logContains(QStringLiteral("(count: 2/3)")));
        resume();
        _sched->advance(10000);
        resume();
        _sched->advance(10000);
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 2/3)")));
        QCOMPARE(_sockets->opened(), 1);
        resume();
        _sched->advance(10000);
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 3/3)")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Too many pong timeouts, reconnecting...")));
        QCOMPARE(_sockets->opened(), 2);
        QCOMPARE(_ws->state(), WSConnectionState::connected);
        resume();
        _sched->advance(10000);
        QCOMPARE(countLog(QStringLiteral("[WS] Pong timeout (count: 1/3)")), 3); // the count started again
    }

    // Resumed while disconnected (attempts used up, or never connected with
    // a token): one try at once.
    void resumeWhileDisconnectedConnects() {
        _platform->lifecycle->set(LifecycleState::resumed);
        QCOMPARE(_sockets->opened(), 0); // no token yet
        _sockets->mode = Mode::hang;
        _ws->connect(QStringLiteral("tok-A"));
        _ws->disconnect();
        settle(); // the abandoned handshake fails and schedules a try
        QCOMPARE(_ws->state(), WSConnectionState::reconnecting);
        _sockets->mode = Mode::succeed;
        _ws->disconnect();
        QCOMPARE(_ws->state(), WSConnectionState::disconnected);
        _platform->lifecycle->set(LifecycleState::resumed);
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting after resume...")));
        QCOMPARE(_ws->state(), WSConnectionState::connected);
    }

    // Offline then online rebuilds the connection even when it still reports
    // connected; online to online does nothing; nothing without a token.
    void networkRestoredForcesReconnect() {
        _platform->connectivity->set({ConnectivityKind::none});
        _platform->connectivity->set({ConnectivityKind::wifi});
        QCOMPARE(_sockets->opened(), 0);
        connectNow();
        _platform->connectivity->set({ConnectivityKind::wifi, ConnectivityKind::ethernet});
        QCOMPARE(_sockets->opened(), 1);
        _platform->connectivity->set({ConnectivityKind::none});
        QVERIFY(test::logContains(QStringLiteral("[WS] Network status changed: false (was: true)")));
        QCOMPARE(_ws->state(), WSConnectionState::connected); // going offline does nothing by itself
        _platform->connectivity->set({});
        _platform->connectivity->set({ConnectivityKind::ethernet});
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Network status changed: true (was: false)")));
        QCOMPARE(countLog(QStringLiteral("[WS] Network restored, attempting reconnect...")), 1);
        QCOMPARE(_sockets->opened(), 2);
        QVERIFY(_sockets->sockets.first()->closeRequested);
        QCOMPARE(_ws->state(), WSConnectionState::connected);
    }

    // A disconnect while a handshake is pending: that connect fails on its
    // own and schedules a try while the token is kept; after the session is
    // forgotten nothing is scheduled.
    void disconnectDuringHandshake_data() {
        QTest::addColumn<bool>("forget");
        QTest::newRow("token kept") << false;
        QTest::newRow("session forgotten") << true;
    }
    void disconnectDuringHandshake() {
        QFETCH(bool, forget);
        _sockets->mode = Mode::hang;
        _ws->connect(QStringLiteral("tok-A"));
        if (forget) _ws->forgetSession();
        _ws->disconnect();
        QCOMPARE(_ws->state(), WSConnectionState::disconnected);
        QVERIFY(test::logContains(QStringLiteral("[WS] Disconnected")));
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: WebSocket channel closed")));
        QCOMPARE(_ws->state(), forget ? WSConnectionState::disconnected : WSConnectionState::reconnecting);
        QCOMPARE(_sched->pendingTimers(), forget ? 0 : 1);
    }

    void closeFailureIsLogged() {
        connectNow();
        _sockets->closeError = QStringLiteral("already gone");
        _ws->disconnect();
        QVERIFY(test::logContains(QStringLiteral("[WS] Error closing channel: already gone")));
        QCOMPARE(_ws->state(), WSConnectionState::disconnected);
        QCOMPARE(_sched->pendingTimers(), 0);
        QVERIFY(_ws->hasToken()); // a disconnect keeps the token
    }

    // After each successful connect the offline queue is drained.
    void connectDrainsTheOfflineQueue() {
        QStringList sent;
        QList<qint64> codes{-1, 0};
        auto &queue = OfflineMessageQueue::instance();
        queue.setOwnerSource([] { return QStringLiteral("me"); });
        queue.setSender([&](const OfflineMessage &m) -> QCoro::Task<ApiResponse<Json>> {
            sent << m.id;
            co_return ApiResponse<Json>(codes.takeFirst(), QString());
        });
        OfflineMessage m;
        m.id = QStringLiteral("q1");
        m.chatId = QStringLiteral("c");
        m.content = QStringLiteral("hi");
        QCoro::waitFor(queue.enqueue(m));
        QCOMPARE(sent, QStringList{"q1"}); // first try failed, entry kept
        QCOMPARE(queue.entries().size(), 1);
        connectNow();
        QCOMPARE(sent, (QStringList{"q1", "q1"}));
        QVERIFY(queue.entries().isEmpty());
    }

    void disposeTwice() {
        connectNow();
        _ws->registerHandler(QStringLiteral("read"), [](const Json &) {});
        _ws->dispose();
        _ws->dispose();
        settle();
        QCOMPARE(countLog(QStringLiteral("[WS] Disposing WebSocket service")), 1);
        QCOMPARE(_sched->pendingTimers(), 0);
        QVERIFY(_sockets->last().closeRequested);
        QCOMPARE(_ws->state(), WSConnectionState::connected); // the ended notifier keeps its last state
        _platform->connectivity->set({ConnectivityKind::none});
        _platform->connectivity->set({ConnectivityKind::wifi});
        _platform->lifecycle->set(LifecycleState::resumed);
        _sched->advance(600000);
        QCOMPARE(_sockets->opened(), 1);
        QVERIFY(!test::logContains(QStringLiteral("[WS] App lifecycle changed")));
    }

    // ---- the provider and the sign-in state

    // The provider follows the sign-in state: which changes connect,
    // reconnect, or disconnect and forget.
    void signInStateTransitions_data() {
        QTest::addColumn<QString>("setup"); // connecting | connected | reconnecting | idle
        QTest::addColumn<AuthStatus>("previous");
        QTest::addColumn<AuthStatus>("next");
        QTest::addColumn<QString>("token"); // empty: none
        QTest::addColumn<int>("newSockets");
        QTest::addColumn<bool>("forgotten");
        const auto A = AuthStatus::authenticated, U = AuthStatus::unauthenticated, L = AuthStatus::loading;
        QTest::newRow("connecting ignores sign-in") << "connecting" << L << A << "tok-A" << 0 << false;
        QTest::newRow("connected ignores the same token") << "connected" << A << A << "tok-A" << 0 << false;
        QTest::newRow("reconnecting connects at once") << "reconnecting" << L << A << "tok-A" << 1 << false;
        QTest::newRow("idle connects") << "idle" << U << A << "tok-A" << 1 << false;
        QTest::newRow("another token rebuilds") << "connected" << A << A << "tok-B" << 1 << false;
        QTest::newRow("no token does nothing") << "idle" << U << A << "" << 0 << false;
        QTest::newRow("sign-out disconnects and forgets") << "connected" << A << U << "" << 0 << true;
        QTest::newRow("loading to signed-out does nothing") << "connected" << L << U << "" << 0 << false;
    }
    void signInStateTransitions() {
        QFETCH(QString, setup);
        QFETCH(AuthStatus, previous);
        QFETCH(AuthStatus, next);
        QFETCH(QString, token);
        QFETCH(int, newSockets);
        QFETCH(bool, forgotten);

        AppContainer container;
        container.override(wsChannelFactoryProvider, _sockets->asProvider());
        auto api = container.read(apiClientProvider);
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        auto ws = container.read(webSocketServiceProvider);
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial auth state: unauthenticated, token: false")));

        api->setToken(QStringLiteral("tok-A"));
        if (setup == QLatin1String("connecting")) _sockets->mode = Mode::hang;
        if (setup == QLatin1String("reconnecting")) _sockets->mode = Mode::refuse;
        if (setup != QLatin1String("idle")) {
            ws->connect(QStringLiteral("tok-A"));
            settle();
            ws->subscribeChats({QStringLiteral("c1")});
            ws->sendTyping(QStringLiteral("c1"), true);
        }
        if (setup == QLatin1String("reconnecting")) {
            QCOMPARE(ws->state(), WSConnectionState::reconnecting);
            _sockets->mode = Mode::succeed;
        }
        const int before = _sockets->opened();
        if (!token.isEmpty()) api->setToken(token);

        Q_EMIT auth->stateChanged(authState(next, token.isEmpty() ? std::nullopt : std::optional<QString>(token)),
                                  authState(previous, QStringLiteral("tok-A")));
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Auth state changed: %1 -> %2")
                                      .arg(QLatin1String(authStatusName(previous)), QLatin1String(authStatusName(next)))));
        QCOMPARE(_sockets->opened() - before, newSockets); // at once, before any timer
        settle();
        if (newSockets > 0) {
            QCOMPARE(ws->state(), WSConnectionState::connected);
            QVERIFY(_sockets->last().url.endsWith(QStringLiteral("&token=") + token));
        }
        if (forgotten) {
            QCOMPARE(ws->state(), WSConnectionState::disconnected);
            QVERIFY(!ws->hasToken());
            QVERIFY(ws->subscribedChats().isEmpty());
            QCOMPARE(ws->queuedFrameCount(), 0);
            QCOMPARE(_sched->pendingTimers(), 0);
            // Nothing brings the signed-out connection back.
            _platform->connectivity->set({ConnectivityKind::none});
            _platform->connectivity->set({ConnectivityKind::wifi});
            _platform->lifecycle->set(LifecycleState::resumed);
            _sched->advance(600000);
            QCOMPARE(_sockets->opened(), before);
        } else if (setup != QLatin1String("idle")) {
            QVERIFY(ws->hasToken());
            QCOMPARE(ws->subscribedChats(), QStringList{"c1"});
        }
    }

    // Signed in at creation: a connect follows right after the current task.
    void initialConnectWhenSignedIn() {
        AppContainer container;
        container.override(wsChannelFactoryProvider, _sockets->asProvider());
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QVERIFY(QCoro::waitFor(auth->loginWithToken(QStringLiteral("tok-Q"), userJson("u-1"))));
        auto ws = container.read(webSocketServiceProvider);
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial auth state: authenticated, token: true")));
        QCOMPARE(_sockets->opened(), 0);
        settle();
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial connect...")));
        QCOMPARE(ws->state(), WSConnectionState::connected);
        QVERIFY(_sockets->last().url.endsWith(QStringLiteral("&token=tok-Q")));
        QVERIFY(!test::capturedLog().join('\n').contains(QStringLiteral("tok-Q")));
    }

    // Logout disconnects the socket itself (before the state changes), and
    // the session reset makes the service forget the account.
    void logoutAndAccountSwitch() {
        AppContainer container;
        container.override(wsChannelFactoryProvider, _sockets->asProvider());
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QVERIFY(QCoro::waitFor(auth->loginWithToken(QStringLiteral("tok-Q"), userJson("u-1"))));
        auto ws = container.read(webSocketServiceProvider);
        settle();
        QCOMPARE(ws->state(), WSConnectionState::connected);
        ws->subscribeChats({QStringLiteral("c1")});

        session::invalidateProviders(container); // the data half of logout (another account signs in)
        QVERIFY(!ws->hasToken());
        QVERIFY(ws->subscribedChats().isEmpty());

        test::clearLog();
        QCoro::waitFor(auth->logout());
        settle();
        const int disconnected = indexInLog(QStringLiteral("[WS] Disconnected"));
        const int stateChange = indexInLog(QStringLiteral("[WS Provider] Auth state changed: authenticated -> unauthenticated"));
        QVERIFY(disconnected >= 0 && stateChange > disconnected);
        QVERIFY(!test::logContains(QStringLiteral("[Auth] Failed to disconnect WebSocket")));
        QCOMPARE(ws->state(), WSConnectionState::disconnected);
        QVERIFY(_sockets->last().closeRequested);
        QCOMPARE(_sched->pendingTimers(), 0);
    }
};

LIRUNE_TEST_MAIN(WebSocketConnectionTest)
#include "websocket_connection_test.moc"
