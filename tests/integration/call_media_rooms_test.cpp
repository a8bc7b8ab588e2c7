// The test backend with a media server: each call gets a room that admits
// only that call's tokens, tokens expire from the media server, a renewed
// token is admitted, and the room goes when the call ends.
#include "janus_test_client.h"
#include "server/backend.h"
#include "media_server.h"
#include "test_main.h"
#include "test_server_client.h"

#include <QDeadlineTimer>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::testserver;
using namespace lirune::testserver::testing;

namespace {

// What joining a room as a publisher with this token gives: 0 when joined,
// otherwise the media server's refusal (403: the token is not registered,
// 433: the room does not admit it), -1 without an answer.
int joinWithToken(const MediaServer &media, const QString &room, const QString &token) {
    // Each attempt opens its own connection and Janus session, so a join never reuses the session
    // of an earlier one.
    JanusTestClient client;
    if (!client.open(media.wsUrl(), QStringLiteral("janus-protocol"))) return -1;
    // Janus checks the token on every request, not only when the session is created, so the same
    // string goes into all three requests below.
    const std::string t = token.toStdString();
    const Json session = client.request(Json{{"janus", "create"}, {"token", t}});
    // A token Janus does not know is already refused here, before any room is involved, which is
    // where a 403 comes from. An answer with neither an error nor data counts as no answer, -1.
    if (JanusTestClient::errorCode(session)) return JanusTestClient::errorCode(session);
    if (!session.contains("data")) return -1;
    const auto sessionId = session["data"]["id"].get<qint64>();
    const Json handle = client.request(Json{{"janus", "attach"}, {"session_id", sessionId}, {"token", t}, {"plugin", "janus.plugin.videoroom"}});
    if (JanusTestClient::errorCode(handle)) return JanusTestClient::errorCode(handle);
    if (!handle.contains("data")) return -1;
    // The token is sent twice: the outer one is for Janus itself, the one in the body is for the
    // videoroom plugin, which compares it with the tokens the room allows. Another call's token
    // passes the first check and fails the second, giving 433.
    const Json joined = client.request(Json{{"janus", "message"},
                                            {"session_id", sessionId},
                                            {"handle_id", handle["data"]["id"].get<qint64>()},
                                            {"token", t},
                                            {"body", {{"request", "join"}, {"ptype", "publisher"}, {"room", room.toStdString()}, {"token", t}}}});
    // The plugin reports its own refusals inside the plugin data, not as a Janus error, so both
    // places are read: first success, then a Janus error, then the plugin's error_code, or -1 if
    // there is none.
    const Json data = JanusTestClient::pluginData(joined);
    if (data.value("videoroom", "") == "joined") return 0;
    if (JanusTestClient::errorCode(joined)) return JanusTestClient::errorCode(joined);
    return data.value("error_code", -1);
}

// A missing key, a non-string value or a non-object all read as an empty string, so a test fails
// on its comparison instead of on a JSON exception.
QString text(const Json &data, const char *key) {
    return data.is_object() && data.contains(key) && data[key].is_string() ? qstr(data[key].get<std::string>()) : QString();
}

} // namespace

// One media server serves the whole class, while each test and data row gets a new backend with
// new users. The tests act through the backend's HTTP calls and then ask Janus directly, so what
// they check is the media server's state and not the backend's account of it.
class CallMediaRoomsTest : public QObject {
    Q_OBJECT
    MediaServer media;
    // The users below belong to this server, so they have to be created again whenever it is
    // replaced within a test.
    std::unique_ptr<TestServer> server;
    TestUser alice, bobby, carol, david;

    // Replaces the settings made by init() when called again. A test that wants another token
    // lifetime calls this before it places the call.
    void useMediaServer(int tokenTtlSeconds) {
        server->setMediaServer({media.wsUrl(), media.adminUrl(), media.secretsFile(), tokenTtlSeconds});
    }
    // Issues a fresh login token and returns a client acting as that user, so one test can switch
    // between caller and callee from line to line.
    std::unique_ptr<HttpClient> clientOf(const TestUser &u) {
        auto http = std::make_unique<HttpClient>(*server);
        http->token = server->issueToken(u.id);
        return http;
    }
    Reply placeCall(const TestUser &from, const TestUser &to) {
        return clientOf(from)->post(QStringLiteral("/call/create"), Json{{"target_user_id", utf8(to.idText())}, {"call_type", "video"}});
    }
    // Asks the videoroom plugin over the Janus admin socket, which is separate from the one used
    // for joining. Without a connection or an "exists" field the result is false.
    bool roomExists(const QString &room) {
        JanusTestClient admin;
        if (!admin.open(media.adminUrl(), QStringLiteral("janus-admin-protocol"))) return false;
        const Json r = admin.adminRequest(media.secretsFile(), Json{{"janus", "message_plugin"},
                                                                    {"plugin", "janus.plugin.videoroom"},
                                                                    {"request", {{"request", "exists"}, {"room", room.toStdString()}}}});
        return JanusTestClient::pluginResponse(r).value("exists", false);
    }

private Q_SLOTS:
    // If this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(media.start(), qPrintable(media.errorString())); }

    // Qt Test calls this before every data row too, so no call or room setting carries over from
    // one row to the next.
    void init() {
        server = std::make_unique<TestServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        alice = server->createUser(QStringLiteral("alice"));
        bobby = server->createUser(QStringLiteral("bobby"));
        carol = server->createUser(QStringLiteral("carol"));
        david = server->createUser(QStringLiteral("david"));
        useMediaServer(3600);
    }
    void cleanup() { server.reset(); }

    void configNamesTheMediaServer_data() {
        QTest::addColumn<bool>("withMedia");
        QTest::newRow("media server") << true;
        QTest::newRow("none") << false;
    }
    void configNamesTheMediaServer() {
        QFETCH(bool, withMedia);
        // init() has already set a media server, so this row starts over with a backend that was
        // never given one, and recreates the two users it needs.
        if (!withMedia) {
            server = std::make_unique<TestServer>();
            QVERIFY(server->start());
            alice = server->createUser(QStringLiteral("alice"));
            bobby = server->createUser(QStringLiteral("bobby"));
        }
        const Json config = clientOf(alice)->get(QStringLiteral("/call/config")).data();
        QCOMPARE(config.value("enabled", false), true);
        // Without a media server the field may be empty or absent, since text() reads both as
        // empty. Calls stay enabled either way.
        QCOMPARE(text(config, "media_server"), withMedia ? media.wsUrl() : QString());
        const Reply created = placeCall(alice, bobby);
        QCOMPARE(created.status, 200);
        QCOMPARE(created.data().contains("token_expires_in"), withMedia);
        if (withMedia) QCOMPARE(created.data().value("token_expires_in", qint64(-1)), 3600);
    }

    // Who a call's room lets in. The room exists as soon as the caller has
    // the create answer.
    void roomAdmitsOnlyTheCallsTokens_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("refusal");
        QTest::newRow("caller's") << "caller" << 0;
        QTest::newRow("callee's") << "callee" << 0;
        QTest::newRow("renewed") << "renewed" << 0;
        QTest::newRow("another call's") << "other call" << 433;
        QTest::newRow("unknown") << "unknown" << 403;
        QTest::newRow("expired") << "expired" << 403;
    }
    void roomAdmitsOnlyTheCallsTokens() {
        QFETCH(QString, token);
        QFETCH(int, refusal);
        // The lifetime must be set before the call is placed, as the caller's token comes with the
        // create answer.
        if (token == QLatin1String("expired")) useMediaServer(1);
        const Reply created = placeCall(alice, bobby);
        QCOMPARE(created.status, 200);
        const QString room = text(created.data(), "channel_name");
        const qint64 callId = created.data().value("call_id", qint64(0));
        // There is no waiting here: the room has to exist by the time the create answer arrives.
        QVERIFY(roomExists(room));

        // The "caller's" row keeps this token; the other rows replace it in their branch.
        QString presented = text(created.data(), "token");
        if (token == QLatin1String("callee")) {
            const Reply accepted = clientOf(bobby)->post(QStringLiteral("/call/accept"), Json{{"call_id", callId}});
            QCOMPARE(accepted.status, 200);
            // The bound is looser than 3600 so that seconds spent between creating and accepting
            // the call do not matter; a renewal below must give the full 3600.
            QVERIFY(accepted.data().value("token_expires_in", qint64(-1)) > 3500);
            presented = text(accepted.data(), "token");
        } else if (token == QLatin1String("renewed")) {
            const Reply renewed = clientOf(alice)->get(QStringLiteral("/call/token?call_id=%1").arg(callId));
            QCOMPARE(renewed.status, 200);
            QCOMPARE(renewed.data().value("token_expires_in", qint64(-1)), 3600);
            QVERIFY(text(renewed.data(), "token") != presented);
            presented = text(renewed.data(), "token");
        } else if (token == QLatin1String("other call")) {
            // The second call uses two other users, since alice and bobby are already in the first
            // one. Its token is registered with Janus but is presented to the first call's room.
            const Reply other = placeCall(carol, david);
            QCOMPARE(other.status, 200);
            presented = text(other.data(), "token");
        } else if (token == QLatin1String("unknown")) {
            presented = QStringLiteral("0123456789abcdef0123456789abcdef");
        } else if (token == QLatin1String("expired")) {
            // With a lifetime of one second, the loop joins about every 100 ms until a join is
            // refused or 20 seconds are over. If the token never expires, the final comparison
            // sees 0 instead of 403 and fails.
            QCOMPARE(created.data().value("token_expires_in", qint64(-1)), 1);
            // Admitted until the media server drops it at its expiry.
            QDeadlineTimer deadline(20000);
            while (joinWithToken(media, room, presented) == 0 && !deadline.hasExpired()) QTest::qWait(100);
        }
        QVERIFY(!presented.isEmpty());
        QCOMPARE(joinWithToken(media, room, presented), refusal);
        // A token lets its holder into the room, so it must show up neither in the media server's
        // log nor in the test's own.
        QVERIFY(!media.log().contains(presented));
        QVERIFY(!logContains(presented));
    }

    void roomGoesWithTheCall_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ended") << "end";
        QTest::newRow("rejected") << "reject";
        QTest::newRow("cancelled") << "cancel";
    }
    // Ending needs an accepted call, so bobby accepts first; rejecting and cancelling act on a
    // call that is still ringing, from the callee's and the caller's side.
    void roomGoesWithTheCall() {
        QFETCH(QString, how);
        const Reply created = placeCall(alice, bobby);
        QCOMPARE(created.status, 200);
        const QString room = text(created.data(), "channel_name");
        const qint64 callId = created.data().value("call_id", qint64(0));
        // Seeing the room first gives its later absence a meaning: it was there and was removed.
        QVERIFY(roomExists(room));
        Reply r;
        if (how == QLatin1String("end")) {
            QCOMPARE(clientOf(bobby)->post(QStringLiteral("/call/accept"), Json{{"call_id", callId}}).status, 200);
            r = clientOf(bobby)->post(QStringLiteral("/call/end"), Json{{"call_id", callId}, {"reason", "hangup"}, {"duration", 3}});
        } else if (how == QLatin1String("reject")) {
            r = clientOf(bobby)->post(QStringLiteral("/call/reject"), Json{{"call_id", callId}, {"reason", "declined"}});
        } else {
            r = clientOf(alice)->del(QStringLiteral("/call/%1").arg(callId));
        }
        QCOMPARE(r.status, 200);
        // The room may outlast the reply for a moment, so its removal is polled for up to 10
        // seconds.
        QVERIFY(TestServer::waitUntil([&] { return !roomExists(room); }, 10000));
    }

    // Without its media server a call cannot be placed: the caller is told,
    // the callee hears no ring.
    void noCallWithoutTheMediaServer() {
        // Only the admin address is changed, to a local port without a Janus behind it; the
        // address clients would join at stays valid. So it is setting up the room that fails.
        server->setMediaServer({media.wsUrl(), QStringLiteral("ws://127.0.0.1:9"), media.secretsFile(), 3600});
        WsClient ring(*server);
        // The callee's socket is open before the call is placed, so a ring sent by mistake would
        // be counted.
        QVERIFY(ring.open(server->issueToken(bobby.id)));
        const Reply created = placeCall(alice, bobby);
        QCOMPARE(created.status, 503);
        QVERIFY(server->backend().calls.calls.empty());
        // Gives a ring time to arrive, since a count taken at once could be 0 merely because it
        // was early.
        QTest::qWait(100);
        QCOMPARE(ring.count("incoming_call"), 0);
    }
};

LIRUNE_TEST_MAIN(CallMediaRoomsTest)
#include "call_media_rooms_test.moc"
