// The test backend's WebSocket: token check at the handshake, ping/pong,
// subscriptions, pushes caused by REST calls, typing relay, presence and
// online counts, and the scripting of sockets (push, close, refuse, hang,
// pong off, force_logout).
#include "test_main.h"
#include "test_server_client.h"

using namespace lirune::testserver;
using namespace lirune::testserver::testing;

// Each test talks to its own running backend as a client would: WsClient opens a socket with a
// token that the server issued, HttpClient makes the REST calls, and the frames that reach the
// sockets are compared with the answers and with the server's own counters. The private chat joins
// alice and bob only, so eve serves as the outsider. Frames arrive asynchronously, so a test waits
// for an expected frame, and gives an unwanted one a short fixed time to show up before checking
// that it did not.
class TestServerWsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> server;
    // Filled by init() from the current server, so their ids and uuids hold for one test only.
    TestUser alice, bob, eve;
    QString chat;

private Q_SLOTS:
    // QtTest runs this before each test function and each data row. A failed start returns here,
    // before users are created on a server that is not running.
    void init() {
        server = std::make_unique<TestServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        alice = server->createUser(QStringLiteral("alice"));
        bob = server->createUser(QStringLiteral("bobby"));
        eve = server->createUser(QStringLiteral("evelyn"));
        chat = server->createPrivateChat(alice.id, bob.id);
    }
    // The clients are locals of the test functions, so they are gone by the time the server is
    // destroyed here.
    void cleanup() { server.reset(); }

    void handshakeNeedsValidToken_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("none") << "none";
        QTest::newRow("unknown") << "unknown";
        QTest::newRow("expired") << "expired";
        QTest::newRow("revoked") << "revoked";
    }
    // Each row begins with a good token for alice and spoils it in one way, so the refusal can
    // only come from that one difference.
    void handshakeNeedsValidToken() {
        QFETCH(QString, which);
        QString token = server->issueToken(alice.id);
        if (which == QLatin1String("none")) token.clear();
        if (which == QLatin1String("unknown")) token = QStringLiteral("deadbeef");
        if (which == QLatin1String("expired")) server->expireToken(token);
        if (which == QLatin1String("revoked")) server->revokeToken(token);
        WsClient ws(*server);
        QVERIFY(!ws.open(token));
        // The refusal has to come as an HTTP answer, before a socket is counted for the user: no
        // socket and status 401, not an accepted socket that is closed afterwards.
        QCOMPARE(server->socketCount(alice.id), 0);
        QCOMPARE(server->lastRequest(QStringLiteral("/ws"))->status, 401);
    }

    void pingPongAndPongSwitch() {
        WsClient ws(*server);
        QVERIFY(ws.open(server->issueToken(alice.id)));
        QVERIFY(server->waitForSockets(alice.id));
        ws.send(Json{{"type", "ping"}, {"seq", 1}});
        QVERIFY(ws.waitFor("pong"));
        server->setPongEnabled(false);
        ws.send(Json{{"type", "ping"}, {"seq", 2}});
        // Proves that the second ping reached the server. Without this wait, a missing pong could
        // just mean that the ping was still on its way.
        QVERIFY(server->waitForFrames(alice.id, 2));
        QTest::qWait(50);
        // The one pong is the answer to the first ping; the 50 ms before this line give a wrong
        // second one time to arrive.
        QCOMPARE(ws.count("pong"), 1);
        // The switch silences the answer only: the frame is still recorded, and a frame without
        // seq would read as 0 and fail here.
        QCOMPARE(lirune::testserver::parseBody(server->receivedFrames(alice.id).last())->value("seq", 0), 2);
    }

    void subscribeAcceptsOnlyReadableChats() {
        const QString foreign = server->createPrivateChat(bob.id, eve.id);
        WsClient ws(*server);
        QVERIFY(ws.open(server->issueToken(alice.id)));
        // Four entries, one acceptable: alice's own chat, an existing chat she is not in, an
        // unknown id, and a number where a string belongs. The bad ones must be dropped without
        // losing the good one.
        ws.send(Json{{"type", "subscribe"}, {"seq", 1}, {"data", {{"chat_ids", Json::array({utf8(chat), utf8(foreign), "nope", 5})}}}});
        QVERIFY(server->waitForSubscription(alice.id, chat));
        QCOMPARE(server->subscriptions(alice.id), QStringList{chat});
    }

    // The steps build on each other: the id of the message sent first is used by the reaction,
    // edit, pin and revoke, and the revoke comes after the others because it withdraws that
    // message.
    void restCallsPushToMembers() {
        WsClient a(*server), b(*server), e(*server);
        QVERIFY(a.open(server->issueToken(alice.id)));
        QVERIFY(b.open(server->issueToken(bob.id)));
        QVERIFY(e.open(server->issueToken(eve.id)));
        HttpClient http(*server);
        http.token = server->issueToken(alice.id);
        const Json sent = http.post(QStringLiteral("/message/send"),
                                    Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "hi"}}}, {"client_msg_id", "u-1"}})
                              .data();
        const auto pushed = b.waitFor("new_message");
        QVERIFY(pushed);
        // The pushed message must carry the same id as the REST answer. Its seq is 1 because it is
        // the first message in a fresh chat.
        QCOMPARE((*pushed)["message"]["msg_id"], sent["msg_id"]);
        QCOMPARE((*pushed)["message"]["sender_id"], Json(utf8(alice.uuid)));
        QCOMPARE((*pushed)["message"]["seq"], Json(1));
        QVERIFY(a.waitFor("new_message")); // the sender's echo
        const std::string id = sent["msg_id"].get<std::string>();

        // Bob acts through his own token, since the receipt and the reaction must name him and not
        // alice.
        HttpClient bh(*server);
        bh.token = server->issueToken(bob.id);
        bh.post(QStringLiteral("/message/read"), Json{{"chat_id", utf8(chat)}, {"msg_seq", 1}});
        const auto receipt = a.waitFor("read_receipt");
        QVERIFY(receipt);
        QCOMPARE((*receipt)["user_id"], Json(utf8(bob.uuid)));
        QCOMPARE((*receipt)["msg_seq"], Json(1));
        // One read call leads to two kinds of frame at alice, read_receipt and read.
        QVERIFY(a.waitFor("read"));

        bh.post(QStringLiteral("/message/reaction/add"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"emoji", "🎉"}});
        const auto reaction = a.waitFor("reaction");
        QVERIFY(reaction);
        QCOMPARE((*reaction)["action"], Json("add"));
        QCOMPARE((*reaction)["user_id"], Json(utf8(bob.uuid)));

        // The edit takes the new text as a plain string, while the send above wraps it in an
        // object.
        http.post(QStringLiteral("/message/edit"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"content", "hi!"}});
        QCOMPARE((*b.waitFor("message_edited"))["new_content"], Json("hi!"));
        http.post(QStringLiteral("/message/pin"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}});
        QCOMPARE((*b.waitFor("message_pinned"))["msg_id"], Json(id));
        http.post(QStringLiteral("/message/unpin/all"), Json{{"chat_id", utf8(chat)}});
        QCOMPARE((*b.waitFor("message_unpinned"))["all"], Json(true));
        http.post(QStringLiteral("/message/revoke"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}});
        QCOMPARE((*b.waitFor("message_revoked"))["msg_id"], Json(id));

        // Alice creates the group over REST and eve's open socket must learn of it without
        // subscribing to anything.
        const Json group = http.post(QStringLiteral("/chat/create"),
                                     Json{{"type", 2}, {"name", "G"}, {"member_ids", Json::array({utf8(eve.uuid)})}, {"is_public", false}})
                               .data();
        const auto created = e.waitFor("new_chat");
        QVERIFY(created);
        QCOMPARE((*created)["message"]["id"], group["uuid"]);
        QCOMPARE((*created)["message"]["type"], Json(2));

        HttpClient eh(*server);
        eh.token = server->issueToken(eve.id);
        eh.post(QStringLiteral("/chat/") + qstr(group["uuid"].get<std::string>()) + QStringLiteral("/leave"));
        const auto removed = a.waitFor("member_removed");
        QVERIFY(removed);
        // Unlike the receipt and the reaction above, which carry a uuid, this frame carries the
        // numeric id.
        QCOMPARE((*removed)["user_id"], Json(utf8(eve.idText()))); // numeric id as text

        QTest::qWait(30);
        // Eve does receive frames about the group, so her list is not expected to be empty. A
        // frame without a top-level chat_id reads as "" and passes.
        for (const auto &f : e.frames) QVERIFY(f.value("chat_id", "") != utf8(chat)); // nothing of a chat she is not in
    }

    void typingIsRelayedAtTopLevel() {
        WsClient a(*server), b(*server);
        QVERIFY(a.open(server->issueToken(alice.id)));
        QVERIFY(b.open(server->issueToken(bob.id)));
        // The client nests chat_id and action under data; the relayed frame has them at the top
        // level, next to a user_id that the server adds.
        a.send(Json{{"type", "typing"}, {"seq", 3}, {"data", {{"chat_id", utf8(chat)}, {"action", "start"}}}});
        const auto typing = b.waitFor("typing");
        QVERIFY(typing);
        QCOMPARE((*typing)["chat_id"], Json(utf8(chat)));
        QCOMPARE((*typing)["user_id"], Json(utf8(alice.uuid)));
        QCOMPARE((*typing)["action"], Json("start"));
        QTest::qWait(30);
        // Typing has no echo to its sender, unlike new_message. Bob already has his frame by now,
        // so the 30 ms wait starts after the relay.
        QCOMPARE(a.count("typing"), 0);
    }

    void presenceGoesToContacts() {
        server->addContact(bob.id, alice.id);
        // Bob connects first, so that he is there to see alice come online.
        WsClient b(*server);
        QVERIFY(b.open(server->issueToken(bob.id)));
        {
            // The inner scope ends alice's only socket, which is what causes the offline frame
            // checked after it.
            WsClient a(*server);
            QVERIFY(a.open(server->issueToken(alice.id)));
            const auto online = b.waitFor("user_status");
            QVERIFY(online);
            QCOMPARE((*online)["user_id"], Json(utf8(alice.idText())));
            QCOMPARE((*online)["is_online"], Json(true));
        }
        // Two frames are expected, online and then offline, so the last one read below is the
        // offline one.
        QVERIFY(TestServer::waitUntil([&] { return b.count("user_status") == 2; }));
        QCOMPARE(b.frames.last()["is_online"], Json(false));
    }

    // A chat's online count as one member sees it: a private chat counts the
    // other member only, a group every member online.
    void onlineCountOfAChat() {
        const QString group = server->createGroup(alice.id, {bob.id, eve.id}, QStringLiteral("g"));
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        // Asks the server anew at each call, as the count changes while sockets open.
        auto onlineCount = [&](const QString &id) { return c.get(QStringLiteral("/chat/") + id).data()["online_count"]; };
        WsClient a(*server);
        QVERIFY(a.open(server->issueToken(alice.id)));
        QCOMPARE(onlineCount(chat), Json(0)); // the viewer alone
        // The group counts the viewer too: 1 with alice alone, 2 once bob joins. Eve is a member
        // but has no socket, so she adds nothing.
        QCOMPARE(onlineCount(group), Json(1));
        WsClient b(*server);
        QVERIFY(b.open(server->issueToken(bob.id)));
        // The count is read over HTTP, so the server must have registered bob's socket before the
        // question is asked.
        QVERIFY(TestServer::waitUntil([&] { return server->socketCount(bob.id) == 1; }));
        QCOMPARE(onlineCount(chat), Json(1));
        QCOMPARE(onlineCount(group), Json(2));
    }

    void scriptedSocketControls() {
        WsClient a(*server);
        QVERIFY(a.open(server->issueToken(alice.id)));
        server->push(alice.id, Json{{"type", "incoming_call"}, {"call_id", "c1"}});
        QVERIFY(a.waitFor("incoming_call"));
        server->pushRaw(alice.id, "not json");
        // This text is not JSON, so it is looked for among the raw texts and not among the parsed
        // frames.
        QVERIFY(TestServer::waitUntil([&] { return a.texts.contains("not json"); }));
        server->closeSockets(alice.id, 4000);
        QVERIFY(a.waitClosed());
        QCOMPARE(int(a.socket().closeCode()), 4000); // outside the enum's named values: read it as a number
        QVERIFY(TestServer::waitUntil([&] { return server->socketCount(alice.id) == 0; }));

        // The handshake mode belongs to the server and applies until it is set again. The tokens
        // used below are valid, so the mode alone decides the outcome.
        server->setHandshake(TestServer::Handshake::Refuse, 503);
        WsClient refused(*server);
        QVERIFY(!refused.open(server->issueToken(alice.id)));
        QCOMPARE(server->lastRequest(QStringLiteral("/ws"))->status, 503);

        server->setHandshake(TestServer::Handshake::Hang);
        WsClient hung(*server);
        // A hanging handshake gives no answer at all, so the wait is cut to 300 ms. The socket
        // must still be connecting, which tells this case from a refusal.
        QVERIFY(!hung.open(server->issueToken(alice.id), 300));
        QCOMPARE(hung.socket().state(), QAbstractSocket::ConnectingState);
        hung.socket().abort();

        server->setHandshake(TestServer::Handshake::Accept);
        const QString token = server->issueToken(alice.id);
        // Two sockets of one user under two tokens: revoking the first token must end its own
        // socket only.
        WsClient again(*server), other(*server);
        QVERIFY(again.open(token));
        QVERIFY(other.open(server->issueToken(alice.id)));
        server->revokeToken(token);
        QVERIFY(again.waitFor("force_logout"));
        QVERIFY(again.waitClosed());
        QTest::qWait(30);
        QVERIFY(other.connected()); // another session of the same user stays
        QCOMPARE(other.count("force_logout"), 0);
    }
};

LIRUNE_TEST_MAIN(TestServerWsTest)
#include "test_server_ws_test.moc"
