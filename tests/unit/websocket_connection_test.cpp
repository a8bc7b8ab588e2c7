// Connection life of the WebSocket service on the fake clock with a fake
// channel: handshake limit, back-off and monitor, heartbeat and pong watchdog,
// lifecycle and network reactions, the sign-in coupling, logout and disposal.
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_channel.h"
#include "core/services/offline_message_queue.h"
#include "core/services/session/session_data.h"
#include "web_socket_rig.h"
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

class WebSocketConnectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WebSocketRig> _rig;

    void connectNow(const QString &token = QStringLiteral("tok-A")) { QVERIFY(_rig->connectNow(token)); }
    int pings() const {
        int n = 0;
        for (const Json &f : _rig->sockets->allSentFrames()) n += f["type"] == "ping" ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init() {
        _rig = std::make_unique<test::WebSocketRig>();
        OfflineMessageQueue::resetForTests();
        test::clearLog();
    }
    void cleanup() {
        _rig.reset();
        OfflineMessageQueue::resetForTests();
    }

    // The URL carries the device type and the token; the log shows it without
    // its query, and never the token, not even inside an error text.
    void urlAndLogKeepTheTokenOut() {
        _rig->sockets->mode = Mode::refuse;
        _rig->sockets->refuseError = QStringLiteral("Handshake failed for wss://127.0.0.1:8443/api/v1/ws?device_type=macos&token=tok-SECRET-1");
        _rig->ws->connect(QStringLiteral("tok-SECRET-1"));
        _rig->settle();
        QCOMPARE(_rig->sockets->last().url, QStringLiteral("wss://127.0.0.1:8443/api/v1/ws?device_type=macos&token=tok-SECRET-1"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connecting to: wss://127.0.0.1:8443/api/v1/ws")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: Handshake failed for")));
        QVERIFY(!test::capturedLog().join('\n').contains(QStringLiteral("SECRET")));
        QVERIFY(!test::logContains(QStringLiteral("/ws?")));
    }

    // The token the REST client holds is used at every attempt, so a renewed
    // token reaches the next reconnect.
    void everyAttemptReadsTheCurrentToken() {
        _rig->restToken = QStringLiteral("renewed-1");
        connectNow(QStringLiteral("from-sign-in"));
        QVERIFY(_rig->sockets->last().url.endsWith(QStringLiteral("&token=renewed-1")));
        _rig->restToken = QStringLiteral("renewed-2");
        _rig->sockets->last().close();
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        QVERIFY(_rig->sockets->last().url.endsWith(QStringLiteral("&token=renewed-2")));
        // Without a REST token, the one given to connect is used.
        _rig->restToken.reset();
        _rig->sockets->last().close();
        _rig->sched->advance(2000);
        _rig->settle();
        QVERIFY(_rig->sockets->last().url.endsWith(QStringLiteral("&token=renewed-2")));
    }

    // 15 s for the handshake; a second connect meanwhile only waits; once
    // connected a further connect does nothing.
    void handshakeLimitAndSingleConnect() {
        _rig->sockets->mode = Mode::hang;
        _rig->ws->connect(QStringLiteral("tok-A"));
        _rig->ws->connect(QStringLiteral("tok-A"));
        QCOMPARE(_rig->sockets->opened(), 1);
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection in progress, waiting...")));
        _rig->sched->advance(14999);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connecting);
        _rig->sched->advance(1);
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection timeout: WebSocket connection timeout")));
        QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
        QVERIFY(_rig->sockets->last().detached && _rig->sockets->last().closeRequested); // the hung socket is dropped
        _rig->sockets->mode = Mode::succeed;
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        _rig->ws->connect(QStringLiteral("tok-A"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Already connected")));
        QCOMPARE(_rig->sockets->opened(), 2);
    }

    // Failures wait 2, 4, 8, 16, 32 and then 60 s; the 20th failed try hands
    // over to the 120 s monitor, whose try starts a new series; success
    // resets the count.
    void backoffSeriesAndMonitor() {
        _rig->sockets->mode = Mode::refuse;
        _rig->ws->connect(QStringLiteral("tok-A"));
        _rig->settle();
        QList<int> delays{2, 4, 8, 16, 32};
        while (delays.size() < 20) delays << 60;
        for (int i = 0; i < delays.size(); ++i) {
            QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
            QVERIFY2(test::logContains(QStringLiteral("[WS] Reconnecting in %1s (attempt %2)").arg(delays[i]).arg(i + 1)),
                     qPrintable(QString::number(i)));
            QCOMPARE(_rig->sched->nextDueIn(), qint64(delays[i]) * 1000);
            _rig->sched->advance(delays[i] * 1000 - 1);
            QCOMPARE(_rig->sockets->opened(), i + 1);
            _rig->sched->advance(1);
            _rig->settle();
            QCOMPARE(_rig->sockets->opened(), i + 2);
        }
        QVERIFY(test::logContains(QStringLiteral("[WS] Max reconnect attempts reached, will retry when app resumes")));
        QCOMPARE(_rig->ws->state(), WSConnectionState::disconnected);
        QCOMPARE(_rig->sched->nextDueIn(), qint64(120000));
        QCOMPARE(_rig->sched->pendingTimers(), 1);

        _rig->sched->advance(120000);
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnect monitor: attempting reconnect...")));
        QCOMPARE(_rig->sockets->opened(), 22);
        QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
        QCOMPARE(_rig->ws->reconnectAttempts(), 1);
        QCOMPARE(countLog(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")), 2);

        _rig->sockets->mode = Mode::succeed;
        _rig->sockets->autoPong = true;
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        QCOMPARE(_rig->ws->reconnectAttempts(), 1); // until the connection has worked a while
        _rig->sched->advance(WebSocketService::kWorkingAfterMs);
        QCOMPARE(_rig->ws->reconnectAttempts(), 0);
        // The monitor ends at its next tick; then only the ping timer remains.
        _rig->sched->advance(120000);
        _rig->settle();
        QCOMPARE(_rig->sched->pendingTimers(), 1);
        QCOMPARE(countLog(QStringLiteral("[WS] Reconnect monitor: attempting reconnect...")), 1);
    }

    // A connection that stayed open long enough to count as working starts
    // the series again; one that drops sooner keeps it growing.
    void workingConnectionResetsTheSeries_data() {
        QTest::addColumn<qint64>("openForMs");
        QTest::addColumn<int>("nextDelay");
        QTest::addColumn<int>("attempt");
        QTest::newRow("worked") << WebSocketService::kWorkingAfterMs << 2 << 1;
        QTest::newRow("dropped at once") << qint64(0) << 4 << 2;
        QTest::newRow("dropped just before working") << WebSocketService::kWorkingAfterMs - 1 << 4 << 2;
    }
    void workingConnectionResetsTheSeries() {
        QFETCH(qint64, openForMs);
        QFETCH(int, nextDelay);
        QFETCH(int, attempt);
        _rig->sockets->autoPong = true;
        connectNow();
        _rig->sockets->last().close();
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection closed")));
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        _rig->sched->advance(openForMs);
        _rig->sockets->last().close();
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in %1s (attempt %2)").arg(nextDelay).arg(attempt)));
        QCOMPARE(_rig->sched->nextDueIn(), qint64(nextDelay) * 1000);
    }

    // A socket that keeps dropping right after it opens: the waits keep
    // doubling up to their ceiling, as if the connects had failed.
    void flappingConnectionBacksOff() {
        connectNow();
        QList<int> delays{2, 4, 8, 16, 32, 60, 60};
        for (int i = 0; i < delays.size(); ++i) {
            _rig->sched->advance(3000); // open a few seconds, then dropped
            _rig->sockets->last().close();
            QVERIFY2(test::logContains(QStringLiteral("[WS] Reconnecting in %1s (attempt %2)").arg(delays[i]).arg(i + 1)),
                     qPrintable(QString::number(i)));
            _rig->sched->advance(delays[i] * 1000);
            _rig->settle();
            QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        }
        QVERIFY(!test::logContains(QStringLiteral("[WS] Connection is working")));
    }

    // An error and then the end of the stream schedule twice: the second
    // replaces the first timer and the count moves on by two.
    void errorThenDoneSchedulesTwice() {
        connectNow();
        _rig->sockets->last().fail(QStringLiteral("Connection reset by peer"));
        QVERIFY(test::logContains(QStringLiteral("[WS] Error: Connection reset by peer")));
        _rig->sockets->last().close();
        QCOMPARE(_rig->ws->reconnectAttempts(), 2);
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in 4s (attempt 2)")));
        QCOMPARE(_rig->sched->pendingTimers(), 1);
        QCOMPARE(_rig->sched->nextDueIn(), qint64(4000));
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
        _rig->sched->advance(pongAtMs);
        _rig->sockets->last().deliver(QStringLiteral(R"({"type":"pong"})"));
        _rig->sched->advance(90000 - pongAtMs); // ticks at 30, 60 and 90 s
        _rig->settle();
        QCOMPARE(test::logContains(QStringLiteral("[WS] Pong timeout detected, forcing reconnect")), rebuilt);
        QCOMPARE(_rig->sockets->opened(), rebuilt ? 2 : 1);
        QCOMPARE(pings(), rebuilt ? 2 : 3);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        QVERIFY(!rebuilt || _rig->sockets->sockets.first()->closeRequested);
    }

    // A server that never answers costs a rebuild at the third tick.
    void silentServerIsCaughtAtNinetySeconds() {
        connectNow();
        _rig->sched->advance(89999);
        QCOMPARE(_rig->sockets->opened(), 1);
        _rig->sched->advance(1);
        _rig->settle();
        QCOMPARE(_rig->sockets->opened(), 2);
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
        _rig->platform->lifecycle->set(LifecycleState::paused);
        QVERIFY(test::logContains(QStringLiteral("[WS] App lifecycle changed: paused")));
        _rig->sched->advance(pausedMs);
        QCOMPARE(pings(), 8); // every 15 s, and no rebuild while paused
        QCOMPARE(_rig->sockets->opened(), 1);
        _rig->platform->lifecycle->set(LifecycleState::resumed);
        _rig->settle();
        QCOMPARE(test::logContains(QStringLiteral("[WS] Connection seems stale, reconnecting...")), rebuilt);
        QCOMPARE(_rig->sockets->opened(), rebuilt ? 2 : 1);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        if (!rebuilt) QCOMPARE(_rig->sockets->last().sentTypes().last(), QStringLiteral("ping"));
    }

    // Resume pings: each unanswered one counts; the third in a row rebuilds
    // the connection and starts the count again; any pong clears it.
    void unansweredResumePings() {
        connectNow();
        const auto resume = [this] { _rig->platform->lifecycle->set(LifecycleState::resumed); };
        resume();
        _rig->sched->advance(10000);
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 1/3)")));
        resume();
        _rig->sockets->last().deliver(QStringLiteral(R"({"type":"pong"})"));
        _rig->sched->advance(10000);
        QVERIFY(!test::logContains(QStringLiteral("(count: 2/3)")));
        resume();
        _rig->sched->advance(10000);
        resume();
        _rig->sched->advance(10000);
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 2/3)")));
        QCOMPARE(_rig->sockets->opened(), 1);
        resume();
        _rig->sched->advance(10000);
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout (count: 3/3)")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Too many pong timeouts, reconnecting...")));
        QCOMPARE(_rig->sockets->opened(), 2);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        resume();
        _rig->sched->advance(10000);
        QCOMPARE(countLog(QStringLiteral("[WS] Pong timeout (count: 1/3)")), 3); // the count started again
    }

    // Resumed while disconnected (attempts used up, or never connected with
    // a token): one try at once.
    void resumeWhileDisconnectedConnects() {
        _rig->platform->lifecycle->set(LifecycleState::resumed);
        QCOMPARE(_rig->sockets->opened(), 0); // no token yet
        _rig->sockets->mode = Mode::hang;
        _rig->ws->connect(QStringLiteral("tok-A"));
        _rig->ws->disconnect();
        _rig->settle(); // the abandoned handshake fails and schedules a try
        QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
        _rig->sockets->mode = Mode::succeed;
        _rig->ws->disconnect();
        QCOMPARE(_rig->ws->state(), WSConnectionState::disconnected);
        _rig->platform->lifecycle->set(LifecycleState::resumed);
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting after resume...")));
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
    }

    // Offline then online rebuilds the connection even when it still reports
    // connected; online to online does nothing; nothing without a token.
    void networkRestoredForcesReconnect() {
        _rig->platform->connectivity->set({ConnectivityKind::none});
        _rig->platform->connectivity->set({ConnectivityKind::wifi});
        QCOMPARE(_rig->sockets->opened(), 0);
        connectNow();
        _rig->platform->connectivity->set({ConnectivityKind::wifi, ConnectivityKind::ethernet});
        QCOMPARE(_rig->sockets->opened(), 1);
        _rig->platform->connectivity->set({ConnectivityKind::none});
        QVERIFY(test::logContains(QStringLiteral("[WS] Network status changed: false (was: true)")));
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected); // going offline does nothing by itself
        _rig->platform->connectivity->set({});
        _rig->platform->connectivity->set({ConnectivityKind::ethernet});
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Network status changed: true (was: false)")));
        QCOMPARE(countLog(QStringLiteral("[WS] Network restored, attempting reconnect...")), 1);
        QCOMPARE(_rig->sockets->opened(), 2);
        QVERIFY(_rig->sockets->sockets.first()->closeRequested);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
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
        _rig->sockets->mode = Mode::hang;
        _rig->ws->connect(QStringLiteral("tok-A"));
        if (forget) _rig->ws->forgetSession();
        _rig->ws->disconnect();
        QCOMPARE(_rig->ws->state(), WSConnectionState::disconnected);
        QVERIFY(test::logContains(QStringLiteral("[WS] Disconnected")));
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: WebSocket channel closed")));
        QCOMPARE(_rig->ws->state(), forget ? WSConnectionState::disconnected : WSConnectionState::reconnecting);
        QCOMPARE(_rig->sched->pendingTimers(), forget ? 0 : 1);
    }

    void closeFailureIsLogged() {
        connectNow();
        _rig->sockets->closeError = QStringLiteral("already gone");
        _rig->ws->disconnect();
        QVERIFY(test::logContains(QStringLiteral("[WS] Error closing channel: already gone")));
        QCOMPARE(_rig->ws->state(), WSConnectionState::disconnected);
        QCOMPARE(_rig->sched->pendingTimers(), 0);
        QVERIFY(_rig->ws->hasToken()); // a disconnect keeps the token
    }

    // A connection that has worked for a while drains the offline queue; one
    // that drops before does not.
    void workingConnectionDrainsTheOfflineQueue() {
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
        _rig->sockets->autoPong = true;
        connectNow();
        _rig->sched->advance(WebSocketService::kWorkingAfterMs - 1);
        _rig->sockets->last().close();
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        _rig->sched->advance(WebSocketService::kWorkingAfterMs - 1);
        QCOMPARE(sent, QStringList{"q1"});
        _rig->sched->advance(1);
        _rig->settle();
        QCOMPARE(sent, (QStringList{"q1", "q1"}));
        QVERIFY(queue.entries().isEmpty());
    }

    void disposeTwice() {
        connectNow();
        _rig->ws->registerHandler(QStringLiteral("read"), [](const Json &) {});
        _rig->ws->dispose();
        _rig->ws->dispose();
        _rig->settle();
        QCOMPARE(countLog(QStringLiteral("[WS] Disposing WebSocket service")), 1);
        QCOMPARE(_rig->sched->pendingTimers(), 0);
        QVERIFY(_rig->sockets->last().closeRequested);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected); // the ended notifier keeps its last state
        _rig->platform->connectivity->set({ConnectivityKind::none});
        _rig->platform->connectivity->set({ConnectivityKind::wifi});
        _rig->platform->lifecycle->set(LifecycleState::resumed);
        _rig->sched->advance(600000);
        QCOMPARE(_rig->sockets->opened(), 1);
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
        QTest::addColumn<QString>("restToken"); // what the REST client holds then; empty: the same
        QTest::addColumn<int>("newSockets");
        QTest::addColumn<bool>("forgotten");
        const auto A = AuthStatus::authenticated, U = AuthStatus::unauthenticated, L = AuthStatus::loading;
        QTest::newRow("connecting ignores sign-in") << "connecting" << L << A << "tok-A" << "" << 0 << false;
        QTest::newRow("connected ignores the same token") << "connected" << A << A << "tok-A" << "" << 0 << false;
        QTest::newRow("reconnecting connects at once") << "reconnecting" << L << A << "tok-A" << "" << 1 << false;
        QTest::newRow("idle connects") << "idle" << U << A << "tok-A" << "" << 1 << false;
        QTest::newRow("another token rebuilds") << "connected" << A << A << "tok-B" << "" << 1 << false;
        // A profile update after the REST client renewed the token: the
        // sign-in state still carries its own token, the connection stands.
        QTest::newRow("renewed token keeps the connection") << "connected" << A << A << "tok-A" << "tok-R" << 0 << false;
        QTest::newRow("new sign-in after a renewal rebuilds") << "connected" << A << A << "tok-B" << "tok-B" << 1 << false;
        QTest::newRow("no token does nothing") << "idle" << U << A << "" << "" << 0 << false;
        QTest::newRow("sign-out disconnects and forgets") << "connected" << A << U << "" << "" << 0 << true;
        QTest::newRow("loading to signed-out does nothing") << "connected" << L << U << "" << "" << 0 << false;
    }
    void signInStateTransitions() {
        QFETCH(QString, setup);
        QFETCH(AuthStatus, previous);
        QFETCH(AuthStatus, next);
        QFETCH(QString, token);
        QFETCH(QString, restToken);
        QFETCH(int, newSockets);
        QFETCH(bool, forgotten);

        AppContainer container;
        container.override(wsChannelFactoryProvider, _rig->sockets->asProvider());
        auto api = container.read(apiClientProvider);
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        auto ws = container.read(webSocketServiceProvider);
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial auth state: unauthenticated, token: false")));

        api->setToken(QStringLiteral("tok-A"));
        if (setup == QLatin1String("connecting")) _rig->sockets->mode = Mode::hang;
        if (setup == QLatin1String("reconnecting")) _rig->sockets->mode = Mode::refuse;
        if (setup != QLatin1String("idle")) {
            ws->connect(QStringLiteral("tok-A"));
            _rig->settle();
            ws->subscribeChats({QStringLiteral("c1")});
            ws->sendTyping(QStringLiteral("c1"), true);
        }
        if (setup == QLatin1String("reconnecting")) {
            QCOMPARE(ws->state(), WSConnectionState::reconnecting);
            _rig->sockets->mode = Mode::succeed;
        }
        const int before = _rig->sockets->opened();
        if (!token.isEmpty()) api->setToken(restToken.isEmpty() ? token : restToken);

        Q_EMIT auth->stateChanged(authState(next, token.isEmpty() ? std::nullopt : std::optional<QString>(token)),
                                  authState(previous, QStringLiteral("tok-A")));
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Auth state changed: %1 -> %2")
                                      .arg(QLatin1String(authStatusName(previous)), QLatin1String(authStatusName(next)))));
        QCOMPARE(_rig->sockets->opened() - before, newSockets); // at once, before any timer
        _rig->settle();
        QCOMPARE(_rig->sockets->opened() - before, newSockets);
        if (newSockets > 0) {
            QCOMPARE(ws->state(), WSConnectionState::connected);
            QVERIFY(_rig->sockets->last().url.endsWith(QStringLiteral("&token=") + token));
        } else if (setup == QLatin1String("connected") && !forgotten) {
            QCOMPARE(ws->state(), WSConnectionState::connected);
            QVERIFY(!test::logContains(QStringLiteral("Signed in with another token")));
        }
        if (forgotten) {
            QCOMPARE(ws->state(), WSConnectionState::disconnected);
            QVERIFY(!ws->hasToken());
            QVERIFY(ws->subscribedChats().isEmpty());
            QCOMPARE(ws->queuedFrameCount(), 0);
            QCOMPARE(_rig->sched->pendingTimers(), 0);
            // Nothing brings the signed-out connection back.
            _rig->platform->connectivity->set({ConnectivityKind::none});
            _rig->platform->connectivity->set({ConnectivityKind::wifi});
            _rig->platform->lifecycle->set(LifecycleState::resumed);
            _rig->sched->advance(600000);
            QCOMPARE(_rig->sockets->opened(), before);
        } else if (setup != QLatin1String("idle")) {
            QVERIFY(ws->hasToken());
            QCOMPARE(ws->subscribedChats(), QStringList{"c1"});
        }
    }

    // Signed in at creation: a connect follows right after the current task.
    void initialConnectWhenSignedIn() {
        AppContainer container;
        container.override(wsChannelFactoryProvider, _rig->sockets->asProvider());
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QVERIFY(QCoro::waitFor(auth->loginWithToken(QStringLiteral("tok-Q"), userJson("u-1"))));
        auto ws = container.read(webSocketServiceProvider);
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial auth state: authenticated, token: true")));
        QCOMPARE(_rig->sockets->opened(), 0);
        _rig->settle();
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Initial connect...")));
        QCOMPARE(ws->state(), WSConnectionState::connected);
        QVERIFY(_rig->sockets->last().url.endsWith(QStringLiteral("&token=tok-Q")));
        QVERIFY(!test::capturedLog().join('\n').contains(QStringLiteral("tok-Q")));
    }

    // Logout disconnects the socket itself (before the state changes), and
    // the session reset makes the service forget the account.
    void logoutAndAccountSwitch() {
        AppContainer container;
        container.override(wsChannelFactoryProvider, _rig->sockets->asProvider());
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QVERIFY(QCoro::waitFor(auth->loginWithToken(QStringLiteral("tok-Q"), userJson("u-1"))));
        auto ws = container.read(webSocketServiceProvider);
        _rig->settle();
        QCOMPARE(ws->state(), WSConnectionState::connected);
        ws->subscribeChats({QStringLiteral("c1")});

        session::invalidateProviders(container); // the data half of logout (another account signs in)
        QVERIFY(!ws->hasToken());
        QVERIFY(ws->subscribedChats().isEmpty());

        test::clearLog();
        QCoro::waitFor(auth->logout());
        _rig->settle();
        const int disconnected = indexInLog(QStringLiteral("[WS] Disconnected"));
        const int stateChange = indexInLog(QStringLiteral("[WS Provider] Auth state changed: authenticated -> unauthenticated"));
        QVERIFY(disconnected >= 0 && stateChange > disconnected);
        QVERIFY(!test::logContains(QStringLiteral("[Auth] Failed to disconnect WebSocket")));
        QCOMPARE(ws->state(), WSConnectionState::disconnected);
        QVERIFY(_rig->sockets->last().closeRequested);
        QCOMPARE(_rig->sched->pendingTimers(), 0);
    }
};

LIRUNE_TEST_MAIN(WebSocketConnectionTest)
#include "websocket_connection_test.moc"
