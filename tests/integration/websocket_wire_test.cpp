// The WebSocket service on the real QWebSocket channel against the test
// backend: token check at the handshake, queued frames and subscriptions,
// pings and pongs, pushes, server close, refused and hung handshakes, and the
// sign-in service driving the connection. Time-outs run on the fake clock.
#include "backend_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_message.h"
#include "core/services/api/ws_qt_channel.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using testserver::TestServer;
using testserver::TestUser;

class WebSocketWireTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _sched;
    std::unique_ptr<test::BackendFixture> _be;
    std::unique_ptr<WebSocketService> _ws;
    TestUser _alice, _bob;
    QString _chat;

    TestServer &server() { return _be->server; }
    void makeService() {
        _ws = std::make_unique<WebSocketService>([] { return std::make_unique<WSQtChannel>(); });
    }
    bool waitState(WSConnectionState s, int ms = 5000) {
        return TestServer::waitUntil([&] { return _ws->state() == s; }, ms);
    }
    QList<Json> framesFrom(qint64 userId) {
        QList<Json> out;
        for (const QByteArray &t : server().receivedFrames(userId)) out.append(parseJson(t).value_or(Json()));
        return out;
    }
    bool logHasNoSecret(const QString &secret) { return !test::capturedLog().join('\n').contains(secret); }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    void init() {
        _sched = std::make_unique<FakeScheduler>();
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        _alice = server().createUser(QStringLiteral("alice"));
        _bob = server().createUser(QStringLiteral("bobby"));
        _chat = server().createPrivateChat(_alice.id, _bob.id);
        Preferences::instance().clear();
        makeService();
        test::clearLog();
    }
    void cleanup() {
        if (_ws) _ws->dispose();
        _ws.reset();
        _be.reset();
        _sched.reset();
    }

    // Frames queued while down go out first, then the re-subscription, with
    // the keys in order; the server's pushes reach the handlers.
    void queuedFramesSubscribeAndPushes() {
        _ws->subscribeChats({_chat});
        _ws->sendTyping(_chat, true);
        Json pushed;
        _ws->registerHandler(QStringLiteral("new_message"), [&](const Json &f) { pushed = f; });
        int reconnected = 0;
        _ws->registerHandler(QStringLiteral("reconnected"), [&](const Json &) { ++reconnected; });
        const QString token = server().issueToken(_alice.id);
        _ws->connect(token);
        QVERIFY(waitState(WSConnectionState::connected));
        QCOMPARE(reconnected, 1);
        QVERIFY(server().waitForFrames(_alice.id, 3));
        const QList<QByteArray> raw = server().receivedFrames(_alice.id);
        QCOMPARE(raw[0], "{\"type\":\"subscribe\",\"seq\":1,\"data\":{\"chat_ids\":[\"" + _chat.toUtf8() + "\"]}}");
        QCOMPARE(raw[1], "{\"type\":\"typing\",\"seq\":2,\"data\":{\"chat_id\":\"" + _chat.toUtf8() + "\",\"action\":\"start\"}}");
        QCOMPARE(raw[2], QByteArray(raw[0]).replace("\"seq\":1", "\"seq\":3"));
        QCOMPARE(server().subscriptions(_alice.id), QStringList{_chat});

        server().addMessage(_chat, _bob.id, QStringLiteral("hello"), true);
        QVERIFY(TestServer::waitUntil([&] { return !pushed.is_null(); }));
        QCOMPARE(pushed["type"], Json("new_message"));
        QCOMPARE(pushed["message"]["chat_id"], Json(toStd(_chat)));
        QVERIFY(logHasNoSecret(token));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connecting to: ") + server().wsUrl()));
    }

    // The server refuses a token it does not know; the refusal ends in the
    // back-off and the log keeps the token out.
    void unknownTokenIsRefused() {
        _ws->connect(QStringLiteral("deadbeef-not-a-token"));
        QVERIFY(waitState(WSConnectionState::reconnecting));
        QCOMPARE(server().socketCount(_alice.id), 0);
        QCOMPARE(server().lastRequest(QStringLiteral("/ws"))->status, 401);
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: ")));
        QVERIFY(logHasNoSecret(QStringLiteral("deadbeef-not-a-token")));
    }

    // Frames a broken or hostile server may send: one nested deeper than any
    // reader goes is dropped and the connection stays; one longer than the
    // limit ends the connection before it is gathered.
    void hostileFrames() {
        int handled = 0;
        _ws->registerHandler(QStringLiteral("new_message"), [&](const Json &) { ++handled; });
        _ws->connect(server().issueToken(_alice.id));
        QVERIFY(waitState(WSConnectionState::connected));
        server().pushRaw(_alice.id, "{\"type\":\"new_message\",\"data\":{\"x\":" + QByteArray(50000, '[')
                                        + QByteArray(50000, ']') + ",\"chat_id\":1}}");
        server().pushRaw(_alice.id, "{\"type\":\"new_message\",\"data\":{\"chat_id\":\"c1\"}}");
        QVERIFY(TestServer::waitUntil([&] { return handled == 1; }));
        QCOMPARE(_ws->state(), WSConnectionState::connected);

        server().pushRaw(_alice.id, "{\"type\":\"new_message\",\"data\":{\"pad\":\""
                                        + QByteArray(int(WSQtChannel::kMaxIncomingBytes) + 1, 'x') + "\"}}");
        QVERIFY(waitState(WSConnectionState::reconnecting));
        QCOMPARE(handled, 1);
    }

    // Pings at the 30 s tick are answered; a server that stops answering is
    // left at the third tick after the last pong, and the service reconnects.
    void pingPongAndSilentServer() {
        _ws->connect(server().issueToken(_alice.id));
        QVERIFY(waitState(WSConnectionState::connected));
        const Timestamp connectedAt = *_ws->lastPongTime();
        _sched->advance(30000);
        QVERIFY(TestServer::waitUntil([&] { return _ws->lastPongTime()->micros() > connectedAt.micros(); }));
        QCOMPARE(framesFrom(_alice.id).last()["type"], Json("ping"));

        server().setPongEnabled(false);
        _sched->advance(60000); // ticks at 60 and 90 s: pong 30 then 60 s old, pings
        QVERIFY(server().waitForFrames(_alice.id, 3));
        _sched->advance(1000);
        _sched->advance(29000); // tick at 120 s: pong 90 s old
        QVERIFY(test::logContains(QStringLiteral("[WS] Pong timeout detected, forcing reconnect")));
        QVERIFY(TestServer::waitUntil([&] { return server().requestCount(QStringLiteral("/ws")) == 2; }));
        QVERIFY(waitState(WSConnectionState::connected));
        QVERIFY(server().waitForSockets(_alice.id, 1));
    }

    // The server closes the socket: back-off 2 s, then connected again,
    // re-subscribed, and "reconnected" raised again.
    void serverCloseReconnects() {
        _ws->subscribeChats({_chat});
        int reconnected = 0;
        _ws->registerHandler(QStringLiteral("reconnected"), [&](const Json &) { ++reconnected; });
        _ws->connect(server().issueToken(_alice.id));
        QVERIFY(waitState(WSConnectionState::connected));
        server().closeSockets(_alice.id);
        QVERIFY(waitState(WSConnectionState::reconnecting));
        QVERIFY(test::logContains(QStringLiteral("[WS] Connection closed")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnecting in 2s (attempt 1)")));
        // The socket may also report an error before its end: then the try
        // comes after 4 s (the second scheduling replaces the first).
        QTest::qWait(100);
        QVERIFY(_sched->nextDueIn() == 2000 || _sched->nextDueIn() == 4000);
        server().clearReceivedFrames();
        _sched->advance(_sched->nextDueIn());
        QVERIFY(waitState(WSConnectionState::connected));
        QCOMPARE(reconnected, 2);
        QVERIFY(server().waitForFrames(_alice.id, 1));
        const Json resubscribe = framesFrom(_alice.id).first();
        QCOMPARE(resubscribe["type"], Json("subscribe"));
        QCOMPARE(resubscribe["data"]["chat_ids"], Json::array({toStd(_chat)}));
    }

    // A refused upgrade and a hung one (15 s limit) both end in the back-off;
    // the next try after the server recovers connects.
    void refusedAndHungHandshakes_data() {
        QTest::addColumn<bool>("hang");
        QTest::newRow("refused") << false;
        QTest::newRow("hung") << true;
    }
    void refusedAndHungHandshakes() {
        QFETCH(bool, hang);
        server().setHandshake(hang ? TestServer::Handshake::Hang : TestServer::Handshake::Refuse);
        _ws->connect(server().issueToken(_alice.id));
        if (hang) {
            QVERIFY(TestServer::waitUntil([&] { return server().requestCount(QStringLiteral("/ws")) == 1; }));
            QTest::qWait(50);
            QCOMPARE(_ws->state(), WSConnectionState::connecting);
            _sched->advance(15000);
            QVERIFY(test::logContains(QStringLiteral("[WS] Connection timeout: WebSocket connection timeout")));
        } else {
            QVERIFY(waitState(WSConnectionState::reconnecting));
            QVERIFY(test::logContains(QStringLiteral("[WS] Connection error: ")));
        }
        QCOMPARE(_ws->state(), WSConnectionState::reconnecting);
        server().setHandshake(TestServer::Handshake::Accept);
        _sched->advance(2000);
        QVERIFY(waitState(WSConnectionState::connected));
        QVERIFY(server().waitForSockets(_alice.id, 1));
    }

    // Sign-in drives the connection through the provider (with the token the
    // REST client holds); logout closes it, and the log never shows the token.
    void signInAndLogoutDriveTheConnection() {
        _ws.reset();
        AppContainer container;
        auto auth = container.read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        auto ws = container.read(webSocketServiceProvider);
        const ApiResponse<Json> r = QCoro::waitFor(
            auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("dev-1"), QStringLiteral("Box")));
        QCOMPARE(r.code, 0);
        const QString token = *container.read(apiClientProvider)->token();
        QVERIFY(TestServer::waitUntil([&] { return ws->state() == WSConnectionState::connected; }));
        QVERIFY(server().waitForSockets(_alice.id, 1));
        QVERIFY(test::logContains(QStringLiteral("[WS Provider] Connecting due to auth change...")));

        QCoro::waitFor(auth->logout());
        QCOMPARE(ws->state(), WSConnectionState::disconnected);
        QVERIFY(!ws->hasToken());
        QVERIFY(TestServer::waitUntil([&] { return server().socketCount(_alice.id) == 0; }));
        QVERIFY(logHasNoSecret(token));
    }
};

LIRUNE_TEST_MAIN(WebSocketWireTest)
#include "websocket_wire_test.moc"
