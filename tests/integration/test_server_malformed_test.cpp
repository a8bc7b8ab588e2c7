// Nothing a client sends may crash the test backend or reach another user's
// data: malformed JSON, wrong kinds, missing keys, unknown routes, broken
// HTTP and hostile paths all get an error answer, and the server goes on.
#include "test_main.h"
#include "test_server_client.h"

#include "server/domain.h"

#include <QSslSocket>

using namespace lirune::testserver;
using namespace lirune::testserver::testing;

// One server, two users and one stored message serve all the rows, so the tests run against shared
// state. That is deliberate in effect: each row must leave the server able to answer the next one,
// and the message count in the chat must never move.
class TestServerMalformedTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> server;
    // Filled in initTestCase(), which Qt Test runs before the _data functions, so the rows can
    // build their paths and bodies from these ids.
    TestUser alice, bob;
    QString chat, group, msgId;

    // Raw bytes over TLS; returns what the server wrote before closing or going quiet.
    QByteArray rawExchange(const QByteArray &bytes) {
        QSslSocket sock;
        sock.setSslConfiguration(server->clientSslConfiguration());
        sock.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("127.0.0.1"));
        // This text matches no expected status line, so a failed handshake shows up as a failed
        // comparison in the caller.
        if (!TestServer::waitUntil([&] { return sock.isEncrypted(); }, 5000)) return "no tls";
        sock.write(bytes);
        QByteArray got;
        TestServer::waitUntil([&] {
            got += sock.readAll();
            // A blank line ends the response headers, which is enough for checking the status
            // line; the body may still be incomplete. A server that stays silent costs the full 3
            // s.
            return sock.state() == QAbstractSocket::UnconnectedState || got.contains("\r\n\r\n");
        }, 3000);
        got += sock.readAll();
        return got;
    }

private Q_SLOTS:
    void initTestCase() {
        server = std::make_unique<TestServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        alice = server->createUser(QStringLiteral("alice"));
        bob = server->createUser(QStringLiteral("bobby"));
        chat = server->createPrivateChat(alice.id, bob.id);
        group = server->createGroup(alice.id, {bob.id}, QStringLiteral("g"));
        // The one message in the chat. badRequestsGetErrorEnvelopes() checks after each row that
        // the count is still 1, and the edit rows need a real id.
        msgId = qstr(server->addMessage(chat, alice.id, QStringLiteral("hello"))["msg_id"].get<std::string>());
    }
    void cleanupTestCase() { server.reset(); }

    // Each row breaks one thing and leaves the rest of the request valid, so the status can be
    // traced to that fault: 400 for a bad body or parameter, 404 for something that does not
    // exist, 405 for a known path with the wrong method.
    void badRequestsGetErrorEnvelopes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        const QByteArray c = chat.toUtf8();
        QTest::newRow("not json") << QByteArray("POST") << "/message/send" << QByteArray("{chat_id:") << 400;
        QTest::newRow("array body") << QByteArray("POST") << "/message/send" << QByteArray("[1,2]") << 400;
        // HttpClient::send() still passes an empty body for POST, so this reaches the JSON check
        // as zero bytes.
        QTest::newRow("empty body") << QByteArray("POST") << "/message/send" << QByteArray("") << 400;
        // A wrong kind is a 400, unlike the well-formed but unknown chat id further down, which is
        // a 404.
        QTest::newRow("chat_id number") << QByteArray("POST") << "/message/send"
                                        << QByteArray("{\"chat_id\":5,\"type\":1,\"content\":{\"text\":\"x\"}}") << 400;
        // Numbers are not read out of strings: "1" is refused although 1 is accepted.
        QTest::newRow("type text") << QByteArray("POST") << "/message/send"
                                   << ("{\"chat_id\":\"" + c + "\",\"type\":\"1\",\"content\":{\"text\":\"x\"}}") << 400;
        // 1.0 equals 1 in value, but JSON parses it as floating point, and the field must be an
        // integer.
        QTest::newRow("type fraction") << QByteArray("POST") << "/message/send"
                                       << ("{\"chat_id\":\"" + c + "\",\"type\":1.0,\"content\":{\"text\":\"x\"}}") << 400;
        QTest::newRow("type unknown") << QByteArray("POST") << "/message/send"
                                      << ("{\"chat_id\":\"" + c + "\",\"type\":99,\"content\":{\"text\":\"x\"}}") << 400;
        QTest::newRow("content text") << QByteArray("POST") << "/message/send"
                                      << ("{\"chat_id\":\"" + c + "\",\"type\":1,\"content\":\"x\"}") << 400;
        QTest::newRow("missing content") << QByteArray("POST") << "/message/send" << ("{\"chat_id\":\"" + c + "\",\"type\":1}") << 400;
        // Type 2 needs a media object; a text alone does not make it valid.
        QTest::newRow("image without media") << QByteArray("POST") << "/message/send"
                                             << ("{\"chat_id\":\"" + c + "\",\"type\":2,\"content\":{\"text\":\"x\"}}") << 400;
        QTest::newRow("media width fraction")
            << QByteArray("POST") << "/message/send"
            << ("{\"chat_id\":\"" + c + "\",\"type\":2,\"content\":{\"media\":{\"url\":\"/uploads/a.jpg\",\"width\":3.5}}}") << 400;
        // The number is larger than the unsigned 64-bit maximum of 18446744073709551615, so the
        // parser cannot hold it as an integer and it must not be cut down to some other sequence
        // number.
        QTest::newRow("huge integer") << QByteArray("POST") << "/message/sync"
                                      << ("{\"chat_id\":\"" + c + "\",\"last_seq\":99999999999999999999}") << 400;
        QTest::newRow("last_seq text") << QByteArray("POST") << "/message/sync" << ("{\"chat_id\":\"" + c + "\",\"last_seq\":\"3\"}") << 400;
        // Balanced brackets, 100000 deep: valid in syntax, but code that recursed once per level
        // could exhaust the stack.
        QTest::newRow("deep nesting") << QByteArray("POST") << "/message/send"
                                      << (QByteArray(100000, '[') + QByteArray(100000, ']')) << 400;
        // The bytes FF and FE occur in no valid UTF-8 text, so the string must be refused instead
        // of stored.
        QTest::newRow("invalid utf-8") << QByteArray("POST") << "/message/send"
                                       << ("{\"chat_id\":\"" + c + "\",\"type\":1,\"content\":{\"text\":\"\xff\xfe\"}}") << 400;
        QTest::newRow("unknown chat") << QByteArray("POST") << "/message/send"
                                      << QByteArray("{\"chat_id\":\"nope\",\"type\":1,\"content\":{\"text\":\"x\"}}") << 404;
        QTest::newRow("unknown message") << QByteArray("POST") << "/message/edit"
                                         << ("{\"chat_id\":\"" + c + "\",\"msg_id\":\"nope\",\"content\":\"x\"}") << 404;
        // The message id is real here, so the 400 comes from the content being an object and not
        // from a failed lookup.
        QTest::newRow("edit content object") << QByteArray("POST") << "/message/edit"
                                             << ("{\"chat_id\":\"" + c + "\",\"msg_id\":\"" + msgId.toUtf8() + "\",\"content\":{}}") << 400;
        QTest::newRow("approve text") << QByteArray("POST") << "/chat/" + group + "/join-requests/1/review"
                                      << QByteArray("{\"approve\":\"yes\"}") << 400;
        QTest::newRow("create type 4") << QByteArray("POST") << "/chat/create" << QByteArray("{\"type\":4,\"is_public\":false}") << 400;
        QTest::newRow("member_ids numbers") << QByteArray("POST") << "/chat/create"
                                            << QByteArray("{\"type\":2,\"name\":\"g\",\"member_ids\":[1,2],\"is_public\":false}") << 400;
        // The request is made with alice's token, so her own uuid as the member asks for a private
        // chat with herself.
        QTest::newRow("private with self") << QByteArray("POST") << "/chat/create"
                                           << ("{\"type\":1,\"member_ids\":[\"" + alice.uuid.toUtf8() + "\"],\"is_public\":false}") << 400;
        // 1 does not stand in for true.
        QTest::newRow("is_public number") << QByteArray("PUT") << "/user/push-settings" << QByteArray("{\"show_preview\":1}") << 400;
        // An avatar may not point at a file on the machine.
        QTest::newRow("avatar elsewhere") << QByteArray("PUT") << "/user/me" << QByteArray("{\"avatar\":\"file:///etc/passwd\"}") << 400;
        // This and the other GET rows carry an empty body, which send() leaves out altogether.
        QTest::newRow("page_size junk") << QByteArray("GET") << "/chat/list?page_size=abc" << QByteArray() << 400;
        QTest::newRow("list without chat") << QByteArray("GET") << "/message/list" << QByteArray() << 400;
        QTest::newRow("media kind") << QByteArray("GET") << "/message/media?chat_id=" + chat + "&type=all" << QByteArray() << 400;
        QTest::newRow("unknown route") << QByteArray("GET") << "/no/such/thing" << QByteArray() << 404;
        // The path exists for GET, so the answer is 405 and not 404.
        QTest::newRow("wrong method") << QByteArray("DELETE") << "/chat/list" << QByteArray() << 405;
        // %2F decodes to a slash. It has to stay part of the id, giving an unknown chat, and must
        // not split the path into further segments.
        QTest::newRow("encoded slash id") << QByteArray("GET") << "/chat/" + chat.left(4) + "%2F..%2F" << QByteArray() << 404;
        QTest::newRow("upload not multipart") << QByteArray("POST") << "/upload/image" << QByteArray("{}") << 400;
        QTest::newRow("qr unknown session") << QByteArray("GET") << "/auth/qr/status?session_id=../../x" << QByteArray() << 404;
        // Decoded, the file name becomes ../server.key, one level above the uploads. The client
        // sends /uploads paths to the origin, so this reaches the media route and not the API.
        QTest::newRow("media traversal") << QByteArray("GET") << "/uploads/..%2Fserver.key" << QByteArray() << 404;
        QTest::newRow("media dotdot") << QByteArray("GET") << "/uploads/../ca.pem" << QByteArray() << 404;
    }
    void badRequestsGetErrorEnvelopes() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        HttpClient c(*server);
        // A valid token, so that no row is turned away with 401 before its own fault is looked at.
        c.token = server->issueToken(alice.id);
        const Reply r = c.send(method, path, body);
        QCOMPARE(r.status, status);
        const Json j = r.json();
        QVERIFY2(j.is_object(), r.body.constData());
        // The envelope repeats the HTTP status as its code.
        QCOMPARE(j["code"], Json(status));
        QVERIFY(j["message"].is_string());
        QVERIFY(j["data"].is_null());
        QVERIFY(!r.body.contains("BEGIN")); // no key or certificate text ever
        // Proves after each row that the server still answers.
        QCOMPARE(c.get(QStringLiteral("/ping")).code(), 0);
        // A refused send must not have stored anything. QCOMPARE wants both sides of the same
        // type, hence the size_t.
        QCOMPARE(server->store().chat(chat)->messages.size(), size_t(1));
    }

    void missingOrBadTokenIs401_data() {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("not bearer") << QByteArray("Basic YWxpY2U6eA==");
        QTest::newRow("unknown") << QByteArray("Bearer 00");
        QTest::newRow("empty") << QByteArray("Bearer ");
    }
    void missingOrBadTokenIs401() {
        QFETCH(QByteArray, authorization);
        HttpClient c(*server);
        // The first row has to send no Authorization header at all, which the client does while
        // its token is empty; the others send theirs as a raw header.
        const Reply r = authorization.isEmpty()
            ? c.get(QStringLiteral("/chat/list"))
            : c.send("GET", QStringLiteral("/chat/list"), {}, {}, {{"Authorization", authorization}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.code(), 401);
    }

    // These rows go through rawExchange(), since a regular HTTP client would not send such bytes.
    // Two of them are no broken HTTP: the chunked body must succeed, and the upgrade is well
    // formed but aimed at the wrong path.
    void brokenHttpIsRefusedAndServerStaysUp_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("garbage") << QByteArray("HELLO\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("no slash target") << QByteArray("GET x HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad header") << QByteArray("GET / HTTP/1.1\r\nno colon\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("negative length") << QByteArray("POST /api/v1/ping HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                         << QByteArray("HTTP/1.1 400");
        // About 100 GB announced and no body sent: the refusal has to come from the header alone,
        // without waiting for data.
        QTest::newRow("huge length") << QByteArray("POST /api/v1/ping HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n")
                                     << QByteArray("HTTP/1.1 413");
        // Chunk sizes are hexadecimal, and zz is not a number in that base.
        QTest::newRow("bad chunk") << QByteArray("POST /api/v1/ping HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                   << QByteArray("HTTP/1.1 400");
        // The header block never ends, so the server has to answer once its limit is passed and
        // not wait for the blank line.
        QTest::newRow("headers too long") << (QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70000, 'a'))
                                          << QByteArray("HTTP/1.1 431");
        // The sizes are hexadecimal: 5 covers {"use and 15, which is 21 bytes, covers the rest.
        // Joined they read {"username":"someone_new"}, and the chunk of size 0 ends the body. A
        // decoder that read 15 as decimal would break the JSON.
        QTest::newRow("chunked body ok") << QByteArray("POST /api/v1/auth/check-username HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                                                       "Content-Type: application/json\r\n\r\n"
                                                       "5\r\n{\"use\r\n15\r\nrname\":\"someone_new\"}\r\n0\r\n\r\n")
                                         << QByteArray("HTTP/1.1 200");
        // A complete upgrade request on a path that is not the socket's gets a plain 404 and no
        // protocol switch.
        QTest::newRow("websocket elsewhere") << QByteArray("GET /api/v1/other HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                                           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
                                             << QByteArray("HTTP/1.1 404");
    }
    void brokenHttpIsRefusedAndServerStaysUp() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, statusLine);
        const QByteArray got = rawExchange(bytes);
        QVERIFY2(got.startsWith(statusLine), got.left(200).constData());
        HttpClient c(*server);
        QCOMPARE(c.get(QStringLiteral("/ping")).code(), 0);
    }

    void hostileFramesAreIgnored() {
        WsClient ws(*server);
        QVERIFY(ws.open(server->issueToken(alice.id)));
        // Broken JSON, a wrong top-level kind, a type that is no string, then known types with
        // data of the wrong kind or an unknown action, and last 50000 opening braces.
        for (const QByteArray &f : {QByteArray("nonsense"), QByteArray("[]"), QByteArray("{\"type\":5}"),
                                    QByteArray("{\"type\":\"subscribe\",\"data\":{\"chat_ids\":\"x\"}}"),
                                    QByteArray("{\"type\":\"typing\",\"data\":{\"chat_id\":7,\"action\":\"start\"}}"),
                                    QByteArray("{\"type\":\"typing\",\"data\":{\"chat_id\":\"x\",\"action\":\"dance\"}}"),
                                    QByteArray(50000, '{')})
            ws.socket().sendTextMessage(QString::fromUtf8(f));
        // Frames on one connection arrive in order, so a pong shows that the server got past all
        // the bad ones before it.
        ws.send(Json{{"type", "ping"}});
        QVERIFY(ws.waitFor("pong"));
        QVERIFY(ws.connected());
        // The subscribe frame gave its chat_ids as text, so it must not have registered anything.
        QVERIFY(server->subscriptions(alice.id).isEmpty());
    }
};

LIRUNE_TEST_MAIN(TestServerMalformedTest)
#include "test_server_malformed_test.moc"
