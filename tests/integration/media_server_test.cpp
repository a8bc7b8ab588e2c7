// The media server the call tests and scripts/run.sh start
// (scripts/media-server.sh): its secrets stay in its own files, every client
// request needs a token added through the Admin API, and it offers ICE
// candidates on 127.0.0.1 only.
#include "janus_test_client.h"
#include "media_server.h"
#include "test_main.h"

#include <QFile>
#include <QRegularExpression>

using namespace lirune;
using namespace lirune::test;

namespace {

// An audio-only WebRTC offer as a browser would send it; its fingerprint is
// never checked, since no connectivity check follows.
QString janusAudioOffer() {
    // The payload type 111 has to match in the m= and rtpmap lines. ICE demands at least 4
    // characters for the ufrag and 22 for the password; these have 4 and 24. The fingerprint is 32
    // hex pairs, the length of a SHA-256 digest, so the offer parses although the value belongs to
    // no certificate.
    QStringList lines{QStringLiteral("v=0"), QStringLiteral("o=- 1 1 IN IP4 127.0.0.1"), QStringLiteral("s=-"),
                      QStringLiteral("t=0 0"), QStringLiteral("a=group:BUNDLE 0"),
                      QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111"), QStringLiteral("c=IN IP4 0.0.0.0"),
                      QStringLiteral("a=ice-ufrag:lrne"), QStringLiteral("a=ice-pwd:lirunetestpasswordforice"),
                      QStringLiteral("a=fingerprint:sha-256 ") + QStringList(32, QStringLiteral("AB")).join(QLatin1Char(':')),
                      QStringLiteral("a=setup:actpass"), QStringLiteral("a=mid:0"), QStringLiteral("a=sendonly"),
                      QStringLiteral("a=rtcp-mux"), QStringLiteral("a=rtpmap:111 opus/48000/2")};
    // SDP lines end in CRLF, the last one too, which join() alone would leave out.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Returns an empty string if the file cannot be opened, is not a JSON object or lacks the key.
// Parsing runs with exceptions off, so malformed text gives a discarded value that fails
// is_object() instead of throwing.
QString mediaServerSecret(const MediaServer &media, const char *key) {
    QFile f(media.secretsFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
    return j.is_object() ? testserver::qstr(j.value(key, "")) : QString();
}

} // namespace

class MediaServerTest : public QObject {
    Q_OBJECT
    MediaServer media;
    // One admin connection, opened in initTestCase and shared by the tests; ordinary clients are
    // opened inside each test.
    JanusTestClient admin;

    // Registers a token that may use the videoroom plugin. A failed QCOMPARE here returns from
    // this helper only: the failure is recorded, but the calling test goes on to its next line.
    void addToken(const QString &token) {
        const Json r = admin.adminRequest(media.secretsFile(), Json{{"janus", "add_token"}, {"token", token.toStdString()},
                                                                    {"plugins", Json::array({"janus.plugin.videoroom"})}});
        QCOMPARE(QString::fromStdString(r.value("janus", "")), QStringLiteral("success"));
    }

private Q_SLOTS:
    void initTestCase() {
        // The server has to be running before its admin address is used. The admin socket speaks a
        // different WebSocket subprotocol from the one clients open.
        QVERIFY2(media.start(), qPrintable(media.errorString()));
        QVERIFY(admin.open(media.adminUrl(), QStringLiteral("janus-admin-protocol")));
    }

    void secretsStayInItsOwnFiles() {
        const QString adminSecret = mediaServerSecret(media, "admin_secret");
        const QString roomKey = mediaServerSecret(media, "room_admin_key");
        // The minimum length also rejects the empty string mediaServerSecret returns when it
        // cannot read a value.
        QVERIFY(adminSecret.size() >= 32);
        QVERIFY(roomKey.size() >= 32);
        QVERIFY(adminSecret != roomKey);
        // On Unix Qt reports the owner's bits a second time as the User bits when the current user
        // owns the file, so both pairs are listed. The comparison is exact: any group, other or
        // execute bit fails it.
        QCOMPARE(QFile(media.secretsFile()).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Linux shows a process's arguments here, separated by NUL bytes; a QByteArray keeps
        // those, so the search covers every argument and not just the first.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(media.pid()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QByteArray args = cmdline.readAll();
        const QString log = media.log();
        for (const QString &s : {adminSecret, roomKey}) {
            QVERIFY(!args.contains(s.toUtf8()));
            QVERIFY(!log.contains(s));
        }
        // Without the secret the Admin API refuses.
        const Json refused = admin.request(Json{{"janus", "list_tokens"}, {"admin_secret", "guess"}});
        QCOMPARE(JanusTestClient::errorCode(refused), 403);
    }

    void requestsNeedAnAddedToken_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("unknown") << QStringLiteral("never-added") << false;
        QTest::newRow("added") << QStringLiteral("added-token-1") << true;
    }
    void requestsNeedAnAddedToken() {
        QFETCH(QString, token);
        QFETCH(bool, admitted);
        // Added for every row, so the "none" and "unknown" rows are refused while the server does
        // hold a valid token. Adding it again for a later row must succeed too.
        addToken(QStringLiteral("added-token-1"));
        JanusTestClient client;
        QVERIFY(client.open(media.wsUrl(), QStringLiteral("janus-protocol")));
        Json create{{"janus", "create"}};
        // An empty token leaves the field out altogether, which is a different case from sending a
        // wrong one.
        if (!token.isEmpty()) create["token"] = token.toStdString();
        const Json r = client.request(create);
        // An error code of 0 stands for a reply without an error; the next check ties this to the
        // session data being there or not.
        QCOMPARE(JanusTestClient::errorCode(r), admitted ? 0 : 403);
        QCOMPARE(r.contains("data"), admitted);
    }

    // Janus's answer to a publisher's offer carries its candidates: every one
    // on 127.0.0.1, none on another interface of the host.
    void offersLoopbackCandidatesOnly() {
        const QString token = QStringLiteral("publisher-token-1");
        addToken(token);
        const std::string t = token.toStdString();
        // The room is created through the Admin API with the room key, and its allowed list holds
        // just this publisher's token. The client below joins it by the same name.
        const Json created = admin.adminRequest(
            media.secretsFile(),
            Json{{"janus", "message_plugin"},
                 {"plugin", "janus.plugin.videoroom"},
                 {"request", {{"request", "create"}, {"room", "loopback-room"}, {"admin_key", mediaServerSecret(media, "room_admin_key").toStdString()},
                              {"publishers", 2}, {"audiocodec", "opus"}, {"allowed", Json::array({t})}}}});
        QCOMPARE(JanusTestClient::pluginResponse(created).value("videoroom", ""), "created");

        JanusTestClient client;
        QVERIFY(client.open(media.wsUrl(), QStringLiteral("janus-protocol")));
        const Json session = client.request(Json{{"janus", "create"}, {"token", t}});
        QVERIFY2(session.contains("data"), session.dump().c_str());
        // Janus ids can be larger than 32 bits, so they are read as 64-bit integers.
        const auto sessionId = session["data"]["id"].get<qint64>();
        const Json handle = client.request(Json{{"janus", "attach"}, {"session_id", sessionId}, {"token", t}, {"plugin", "janus.plugin.videoroom"}});
        QVERIFY2(handle.contains("data"), handle.dump().c_str());
        const auto handleId = handle["data"]["id"].get<qint64>();
        // The envelope shared by join and configure. Each step needs the one before: the session
        // id comes from create, the handle id from attach, and publishing is possible only after
        // joining.
        const Json message{{"janus", "message"}, {"session_id", sessionId}, {"handle_id", handleId}, {"token", t}};
        Json join = message;
        // The token appears twice in this request: in the envelope it admits the request to the
        // server, in the body it is matched against the room's allowed list.
        join["body"] = {{"request", "join"}, {"ptype", "publisher"}, {"room", "loopback-room"}, {"token", t}};
        QCOMPARE(JanusTestClient::pluginData(client.request(join)).value("videoroom", ""), "joined");
        Json configure = message;
        configure["body"] = {{"request", "configure"}, {"audio", true}};
        configure["jsep"] = {{"type", "offer"}, {"sdp", janusAudioOffer().toStdString()}};
        const Json answer = client.request(configure);
        QVERIFY2(answer.contains("jsep"), answer.dump().c_str());

        const QString sdp = QString::fromStdString(answer["jsep"].value("sdp", ""));
        static const QRegularExpression candidate(QStringLiteral("^a=candidate:\\S+ \\d+ \\S+ \\d+ (\\S+) \\d+ typ"),
                                                  QRegularExpression::MultilineOption);
        QStringList addresses;
        for (auto it = candidate.globalMatch(sdp); it.hasNext();) addresses.append(it.next().captured(1));
        // Without this check an answer with no candidates would pass, because the loop below would
        // have nothing to test.
        QVERIFY2(!addresses.isEmpty(), qPrintable(sdp));
        for (const QString &a : addresses) QVERIFY2(a.startsWith(QLatin1String("127.")), qPrintable(sdp));
        // Checked last, once the token has been through the whole exchange, so the log covers its
        // registration, the join and the publishing.
        QVERIFY(!media.log().contains(token));
    }
};

LIRUNE_TEST_MAIN(MediaServerTest)
#include "media_server_test.moc"
