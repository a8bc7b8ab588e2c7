// Frames, numbering, the outgoing queue and the handler registry of the
// WebSocket service, driven through a fake channel on the fake clock.
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_message.h"
#include "web_socket_rig.h"
#include "test_main.h"

#include <stdexcept>

using namespace lirune;

namespace {

Json obj(const char *text) { return *parseJson(QByteArray(text)); }

QStringList frameKeys(const Json &j) {
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << fromStd(it.key());
    return keys;
}

WSMessage typing(const QString &chat) {
    Json data = Json::object();
    data["chat_id"] = toStd(chat);
    data["action"] = "start";
    return WSMessage{QStringLiteral("typing"), std::nullopt, data};
}

} // namespace

class WebSocketFramesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WebSocketRig> _rig;

    void connectNow() { QVERIFY(_rig->connectNow(QStringLiteral("tok"))); }
    void dropConnection() {
        _rig->sockets->last().close();
        QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
    }
    QList<Json> sent() const { return _rig->sockets->allSentFrames(); }

private Q_SLOTS:
    void init() {
        _rig = std::make_unique<test::WebSocketRig>();
        test::clearLog();
    }
    void cleanup() { _rig.reset(); }

    void messageJsonKeepsKeyOrder_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("seq"); // -1: unset
        QTest::addColumn<QString>("data"); // empty: unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("ping") << "ping" << qint64(7) << "" << R"({"type":"ping","seq":7})";
        QTest::newRow("typing") << "typing" << qint64(3) << R"({"chat_id":"c1","action":"stop"})"
                                << R"({"type":"typing","seq":3,"data":{"chat_id":"c1","action":"stop"}})";
        QTest::newRow("no seq") << "subscribe" << qint64(-1) << R"({"chat_ids":["a","a"]})"
                                << R"({"type":"subscribe","data":{"chat_ids":["a","a"]}})";
        QTest::newRow("unicode") << "typing" << qint64(1) << R"({"chat_id":"群"})"
                                 << QString::fromUtf8(R"({"type":"typing","seq":1,"data":{"chat_id":"群"}})");
    }
    void messageJsonKeepsKeyOrder() {
        QFETCH(QString, type);
        QFETCH(qint64, seq);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        WSMessage m{type, seq < 0 ? std::nullopt : std::optional<qint64>(seq),
                    data.isEmpty() ? std::nullopt : parseJson(data)};
        QCOMPARE(m.toJsonString(), expected);
        QCOMPARE(frameKeys(m.toJson()).first(), QStringLiteral("type"));
    }

    // The first frame gets 1; a ping while down is dropped but uses a number;
    // numbering carries on across reconnects; the caller's record is untouched.
    void sequenceNumbersNeverReset() {
        const WSMessage ping{QStringLiteral("ping"), std::nullopt, std::nullopt};
        QVERIFY(!_rig->ws->send(ping)); // seq 1, dropped
        connectNow();
        const WSMessage mine = typing(QStringLiteral("c1"));
        QVERIFY(_rig->ws->send(mine)); // seq 2
        QVERIFY(!mine.seq.has_value());
        QVERIFY(_rig->ws->send(ping)); // seq 3
        dropConnection();
        QVERIFY(!_rig->ws->send(ping)); // seq 4, dropped
        _rig->sched->advance(2000);
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
        QVERIFY(_rig->ws->send(typing(QStringLiteral("c2")))); // seq 5
        QList<qint64> seqs;
        for (const Json &f : sent()) seqs << f["seq"].get<qint64>();
        QCOMPARE(seqs, (QList<qint64>{2, 3, 5}));
        QCOMPARE(frameKeys(sent()[0]), (QStringList{"type", "seq", "data"}));
        QCOMPARE(frameKeys(sent()[1]), (QStringList{"type", "seq"}));
    }

    // With 100 frames waiting a further one is dropped; the waiting frames go
    // out in order with their first numbers, before the re-subscription.
    void queueHoldsAtMostHundredFrames() {
        for (int i = 0; i < 100; ++i) _rig->ws->send(typing(QStringLiteral("c%1").arg(i)));
        QCOMPARE(_rig->ws->queuedFrameCount(), 100);
        QVERIFY(!_rig->ws->send(typing(QStringLiteral("late")))); // seq 101
        QCOMPARE(_rig->ws->queuedFrameCount(), 100);
        QVERIFY(test::logContains(QStringLiteral("[WS] Queue full, dropping: typing")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Queued message: typing (queue: 100)")));
        connectNow();
        QVERIFY(test::logContains(QStringLiteral("[WS] Flushing 100 queued messages")));
        const QList<Json> frames = sent();
        QCOMPARE(frames.size(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(frames[i]["seq"].get<qint64>(), qint64(i + 1));
            QCOMPARE(frames[i]["data"]["chat_id"], Json("c" + std::to_string(i)));
        }
        QCOMPARE(_rig->ws->queuedFrameCount(), 0);
        QVERIFY(_rig->ws->send(typing(QStringLiteral("next"))));
        QCOMPARE(sent().last()["seq"].get<qint64>(), qint64(102));
    }

    // A write that fails puts the frame back in the queue; the rest of the
    // flush goes on; the frames go out after the next connect.
    void failedWritesAreQueuedAgain() {
        _rig->ws->send(typing(QStringLiteral("a")));
        _rig->ws->send(typing(QStringLiteral("b")));
        _rig->sockets->sendError = QStringLiteral("broken pipe");
        connectNow();
        QCOMPARE(_rig->ws->queuedFrameCount(), 2);
        QVERIFY(test::logContains(QStringLiteral("[WS] Send error: broken pipe")));
        QVERIFY(!_rig->ws->send(typing(QStringLiteral("c"))));
        QCOMPARE(_rig->ws->queuedFrameCount(), 3);
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected); // a failed write leaves the state alone
        _rig->sockets->sendError.reset();
        dropConnection();
        _rig->sched->advance(2000);
        _rig->settle();
        QList<qint64> seqs;
        for (const Json &f : sent()) seqs << f["seq"].get<qint64>();
        QCOMPARE(seqs, (QList<qint64>{1, 2, 3}));
    }

    // When the connection drops in the middle of a flush, the frames not yet
    // written go back to the queue in order, ahead of later ones.
    void flushStopsWhenTheConnectionDrops() {
        _rig->ws->subscribeChats({QStringLiteral("c")});
        _rig->ws->send(typing(QStringLiteral("a")));
        _rig->ws->send(typing(QStringLiteral("b")));
        _rig->sockets->onWrite = [](test::FakeSocket &socket, const QString &text) {
            if (text.contains(QLatin1String("\"chat_id\":\"a\""))) socket.close();
        };
        _rig->ws->connect(QStringLiteral("tok"));
        _rig->settle();
        QCOMPARE(_rig->ws->state(), WSConnectionState::reconnecting);
        QCOMPARE(_rig->ws->queuedFrameCount(), 2); // "b", then the re-subscription
        _rig->sockets->onWrite = nullptr;
        _rig->sched->advance(2000);
        _rig->settle();
        QList<qint64> seqs;
        for (const Json &f : _rig->sockets->last().sentFrames()) seqs << f["seq"].get<qint64>();
        QCOMPARE(seqs, (QList<qint64>{3, 4, 5})); // "b", the queued re-subscription, a fresh one
        QCOMPARE(_rig->sockets->sockets.first()->sentFrames().size(), 2); // subscribe and "a"
    }

    // Subscriptions: the frame carries the list as given; the service
    // remembers each id once and re-subscribes all after every connect,
    // after the queued frames and before "reconnected".
    void resubscribesAfterQueuedFramesAndBeforeReconnected() {
        _rig->ws->subscribeChats({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
        _rig->ws->sendTyping(QStringLiteral("a"), true);
        int sentWhenReconnected = -1;
        _rig->ws->registerHandler(QStringLiteral("reconnected"), [&](const Json &f) {
            QCOMPARE(f, Json::object());
            sentWhenReconnected = int(sent().size());
        });
        connectNow();
        const QList<Json> frames = sent();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[0], obj(R"({"type":"subscribe","seq":1,"data":{"chat_ids":["a","b","a"]}})"));
        QCOMPARE(frames[1], obj(R"({"type":"typing","seq":2,"data":{"chat_id":"a","action":"start"}})"));
        QCOMPARE(frames[2], obj(R"({"type":"subscribe","seq":3,"data":{"chat_ids":["a","b"]}})"));
        QCOMPARE(sentWhenReconnected, 3);
        QVERIFY(test::logContains(QStringLiteral("[WS] Re-subscribing to 2 chats")));
        QVERIFY(test::logContains(QStringLiteral("[WS] Dispatching reconnected to 1 handlers")));
        _rig->ws->subscribeChats({QStringLiteral("c")});
        _rig->ws->sendTyping(QStringLiteral("c"), false);
        QCOMPARE(sent()[3], obj(R"({"type":"subscribe","seq":4,"data":{"chat_ids":["c"]}})"));
        QCOMPARE(sent()[4], obj(R"({"type":"typing","seq":5,"data":{"chat_id":"c","action":"stop"}})"));
        QCOMPARE(_rig->ws->subscribedChats(), (QStringList{"a", "b", "c"}));
    }

    void handlerIdsCountAllRegistrations() {
        WSHandlerRegistry r;
        QCOMPARE(r.registerHandler(QStringLiteral("typing"), makeWSHandler([](const Json &) {})), QStringLiteral("typing_1"));
        QCOMPARE(r.registerHandler(QStringLiteral("read"), makeWSHandler([](const Json &) {})), QStringLiteral("read_2"));
        QCOMPARE(r.registerHandler(QStringLiteral("typing"), makeWSHandler([](const Json &) {})), QStringLiteral("typing_3"));
        r.unregisterHandler(QStringLiteral("typing_9")); // unknown: nothing
        QCOMPARE(r.handlerCount(QStringLiteral("typing")), 2);
        r.unregisterHandler(QStringLiteral("typing_1"));
        QCOMPARE(r.handlerCount(QStringLiteral("typing")), 1);
        r.unregisterHandler(QStringLiteral("typing_1")); // already gone
        QCOMPARE(r.handlerCount(QStringLiteral("typing")), 1);
    }

    // Removal by value is by identity: a new handle with the same body removes
    // nothing; the registered handle removes one occurrence and its ids.
    void removeSpecificHandlerUsesIdentity() {
        WSHandlerRegistry r;
        int calls = 0;
        const auto body = [&calls](const Json &) { ++calls; };
        const WSHandler mine = makeWSHandler(body);
        const QString id1 = r.registerHandler(QStringLiteral("user_status"), mine);
        const QString id2 = r.registerHandler(QStringLiteral("user_status"), mine); // twice: called twice
        const WSHandler other = makeWSHandler(body);
        r.registerHandler(QStringLiteral("user_status"), other);
        r.dispatch(QStringLiteral("user_status"), Json::object());
        QCOMPARE(calls, 3);

        r.removeSpecificHandler(QStringLiteral("user_status"), makeWSHandler(body));
        QCOMPARE(r.handlerCount(QStringLiteral("user_status")), 3);
        r.removeSpecificHandler(QStringLiteral("read"), mine); // other type: nothing
        QCOMPARE(r.handlerCount(QStringLiteral("user_status")), 3);
        r.removeSpecificHandler(QStringLiteral("user_status"), mine);
        QCOMPARE(r.handlerCount(QStringLiteral("user_status")), 2);
        // Both ids of that handle are forgotten: they no longer remove anything.
        r.unregisterHandler(id1);
        r.unregisterHandler(id2);
        QCOMPARE(r.handlerCount(QStringLiteral("user_status")), 2);
        calls = 0;
        r.dispatch(QStringLiteral("user_status"), Json::object());
        QCOMPARE(calls, 2); // the second "mine" and "other"
    }

    // Every handler of a type gets the same whole frame; a throwing one is
    // logged and the next still runs; registrations and removals made while
    // a frame is dispatched apply from the next frame.
    void dispatchIsolatesAndSnapshots() {
        connectNow();
        QStringList calls;
        WSHandler late = makeWSHandler([&](const Json &) { calls << QStringLiteral("late"); });
        WSHandler doomed = makeWSHandler([&](const Json &) { calls << QStringLiteral("doomed"); });
        bool changed = false;
        _rig->ws->registerHandler(QStringLiteral("new_message"), [&](const Json &f) {
            calls << QStringLiteral("first:") + fromStd(f["message"]["msg_id"].get<std::string>());
            if (!changed) {
                changed = true;
                _rig->ws->registerHandler(QStringLiteral("new_message"), late);
                _rig->ws->removeSpecificHandler(QStringLiteral("new_message"), doomed);
            }
            throw std::runtime_error("boom");
        });
        _rig->ws->registerHandler(QStringLiteral("new_message"), doomed);
        _rig->ws->registerHandler(QStringLiteral("new_message"), [&](const Json &f) {
            calls << QStringLiteral("second:") + fromStd(f["type"].get<std::string>());
        });
        _rig->sockets->last().deliver(obj(R"({"type":"new_message","seq":4,"message":{"msg_id":"m1"}})"));
        QCOMPARE(calls, (QStringList{"first:m1", "doomed", "second:new_message"}));
        QVERIFY(test::logContains(QStringLiteral("[WS] Handler error for new_message: boom")));
        calls.clear();
        _rig->sockets->last().deliver(obj(R"({"type":"new_message","message":{"msg_id":"m2"}})"));
        QCOMPARE(calls, (QStringList{"first:m2", "second:new_message", "late"}));
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
    }

    void reconnectedHandlersAreGuarded() {
        QStringList calls;
        _rig->ws->registerHandler(QStringLiteral("reconnected"), [&](const Json &) {
            calls << QStringLiteral("a");
            throw std::runtime_error("no catch-up");
        });
        _rig->ws->registerHandler(QStringLiteral("reconnected"), [&](const Json &f) {
            QVERIFY(f.is_object() && f.empty());
            calls << QStringLiteral("b");
        });
        connectNow();
        QCOMPARE(calls, (QStringList{"a", "b"}));
        QVERIFY(test::logContains(QStringLiteral("[WS] Reconnected handler error: no catch-up")));
        // A type whose list became empty simply has no receivers.
        WSHandlerRegistry r;
        r.unregisterHandler(r.registerHandler(QStringLiteral("reconnected"), makeWSHandler([](const Json &) {})));
        test::clearLog();
        r.dispatchReconnected();
        QVERIFY(test::logContains(QStringLiteral("[WS] Dispatching reconnected to 0 handlers")));
    }

    // Incoming frames: what reaches handlers and what is dropped as unreadable.
    void incomingFrames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("handledAs"); // type whose handler saw it; "-" when dropped
        QTest::newRow("event") << R"({"type":"read","seq":12,"chat_id":"c"})" << "read";
        QTest::newRow("no type") << R"({"seq":1})" << "";
        QTest::newRow("null type") << R"({"type":null,"seq":null})" << "";
        QTest::newRow("type not text") << R"({"type":5})" << "-";
        QTest::newRow("seq as text") << R"({"type":"read","seq":"5"})" << "-";
        QTest::newRow("seq fraction") << R"({"type":"read","seq":5.5})" << "-";
        QTest::newRow("not json") << "hello" << "-";
        QTest::newRow("array") << R"([{"type":"read"}])" << "-";
        QTest::newRow("string") << R"("read")" << "-";
    }
    void incomingFrames() {
        QFETCH(QString, text);
        QFETCH(QString, handledAs);
        connectNow();
        QStringList seen;
        for (const QString &type : {QStringLiteral("read"), QString()}) {
            _rig->ws->registerHandler(type, [&seen, type](const Json &) { seen << type; });
        }
        _rig->sockets->last().deliver(text);
        if (handledAs == QLatin1String("-")) {
            QVERIFY(seen.isEmpty());
            QVERIFY(test::logContains(QStringLiteral("[WS] Parse error: ")));
        } else {
            QCOMPARE(seen, QStringList{handledAs});
            QVERIFY(!test::logContains(QStringLiteral("[WS] Parse error: ")));
        }
        QCOMPARE(_rig->ws->state(), WSConnectionState::connected);
    }

    // A pong reaches its handlers before the heartbeat notes it.
    void pongHandlersRunBeforeHeartbeat() {
        connectNow();
        const Timestamp connectedAt = *_rig->ws->lastPongTime();
        _rig->sched->advance(5000);
        std::optional<Timestamp> seenByHandler;
        _rig->ws->registerHandler(QStringLiteral("pong"), [&](const Json &) { seenByHandler = _rig->ws->lastPongTime(); });
        _rig->sockets->last().deliver(obj(R"({"type":"pong"})"));
        QCOMPARE(seenByHandler->micros(), connectedAt.micros());
        QCOMPARE(_rig->ws->lastPongTime()->micros(), connectedAt.micros() + 5'000'000);
    }

    void sendAfterDisposeDoesNothing() {
        _rig->ws->registerHandler(QStringLiteral("read"), [](const Json &) { QFAIL("handler survived dispose"); });
        _rig->ws->send(typing(QStringLiteral("a")));
        _rig->ws->dispose();
        QCOMPARE(_rig->ws->queuedFrameCount(), 0);
        QVERIFY(!_rig->ws->send(typing(QStringLiteral("b"))));
        QCOMPARE(_rig->ws->queuedFrameCount(), 0);
        _rig->ws->connect(QStringLiteral("tok"));
        _rig->settle();
        QCOMPARE(_rig->sockets->opened(), 0);
    }
};

LIRUNE_TEST_MAIN(WebSocketFramesTest)
#include "websocket_frames_test.moc"
