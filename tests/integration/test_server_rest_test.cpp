// The test backend's REST contract: envelope and JSON kinds, message sequence
// numbers and de-duplication, tokens, QR sign-in, uploads and media ranges,
// and the scripting that client tests rely on.
#include "test_main.h"
#include "test_server_client.h"

#include "core/services/api/api_config.h"
#include "server/domain.h"

#include <QDir>
#include <QFile>

using namespace lirune::testserver;
using namespace lirune::testserver::testing;

namespace {

// The kind check has to come first: get<std::string>() throws on a value that is not a string, and
// the && keeps it from running then.
bool isIdText(const Json &v) { return v.is_string() && !v.get<std::string>().empty(); }

} // namespace

// Each test function, and each row of a data-driven one, runs against its own server made by
// init(). That is why the tests can count on sequence numbers starting at 1 and on exact counts of
// chats, contacts and files, and why they leave changed settings and clocks as they are.
class TestServerRestTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> server;
    // Set anew by init(); the ids and uuids belong to the server of the current test.
    TestUser alice, bob, eve;

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, and skips the test body if a
    // check in here fails. The names, passwords and nicknames are compared literally further down,
    // so changing one here means changing those tests as well.
    void init() {
        server = std::make_unique<TestServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        alice = server->createUser(QStringLiteral("alice"), QStringLiteral("alice-pw"), QStringLiteral("爱丽丝"));
        bob = server->createUser(QStringLiteral("bobby"), QStringLiteral("bobby-pw"), QStringLiteral("Bob"));
        eve = server->createUser(QStringLiteral("evelyn"), QStringLiteral("evelyn-pw"), QStringLiteral("Eve"));
    }
    // QtTest runs this after a failed test too, so the next init() does not start beside a server
    // left running. The HttpClient objects are locals of the tests and are already gone by now.
    void cleanup() { server.reset(); }

    // The way the application reaches the server: its configuration names the
    // host and the CA file; verification stays on.
    void applicationConfigurationTrustsTheServer() {
        // baseUrl() and sslConfiguration() read what configure() stored, so it has to run before
        // the request is built. The setting is static and outlasts this block, which is why the
        // second half configures again.
        lirune::ApiConfig::configure(server->host(), server->caFile());
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(lirune::ApiConfig::baseUrl() + QStringLiteral("/ping")));
        req.setSslConfiguration(lirune::ApiConfig::sslConfiguration());
        QNetworkReply *reply = nam.get(req);
        // The reply finishes through the event loop, so the test waits on isFinished() before it
        // looks at the error or the status.
        QVERIFY(TestServer::waitUntil([reply] { return reply->isFinished(); }));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();

        // Without the CA the same request fails on the certificate.
        lirune::ApiConfig::configure(server->host(), QString());
        // The request is built again after the second configure(), since the first one already
        // carries a TLS setup that includes the CA.
        QNetworkRequest plain(QUrl(lirune::ApiConfig::baseUrl() + QStringLiteral("/ping")));
        plain.setSslConfiguration(lirune::ApiConfig::sslConfiguration());
        QNetworkAccessManager fresh; // no connection kept from the first request
        QNetworkReply *refused = fresh.get(plain);
        QVERIFY(TestServer::waitUntil([refused] { return refused->isFinished(); }));
        // The exact error matters: an unreachable host or a timeout would fail the request as
        // well, but would say nothing about certificate checking.
        QCOMPARE(refused->error(), QNetworkReply::SslHandshakeFailedError);
        refused->deleteLater();

        // A pure string check, so no such file has to exist: a path that begins with /uploads/
        // gets the server's origin put in front. It works after the second configure() because
        // that call still named the host.
        const QString media = QStringLiteral("/uploads/0123456789abcdef0123456789abcdef.jpg");
        QCOMPARE(lirune::ApiConfig::getMediaUrl(media), server->origin() + media);
    }

    void loginAnswersEnvelopeWithExactKinds() {
        HttpClient c(*server);
        const Reply r = c.post(QStringLiteral("/auth/login"),
                               Json{{"username", "alice"}, {"password", "alice-pw"}, {"device_id", "d"},
                                    {"device_type", "macos"}, {"device_name", "n"}});
        QCOMPARE(r.status, 200);
        const Json j = r.json();
        QVERIFY(j.is_object());
        // The comparison depends on order. Code, message, data is not alphabetical, so it holds
        // only while Json keeps the keys in the order they arrived; a type that sorts its keys
        // would give code, data, message. The lambda runs only for an object and otherwise an
        // empty list is compared.
        QCOMPARE(QStringList({"code", "message", "data"}), r.json().is_object() ? [&] {
            QStringList k;
            for (auto it = j.begin(); it != j.end(); ++it) k << qstr(it.key());
            return k;
        }() : QStringList());
        // The kind is checked apart from the value because get<int>() would also convert a float
        // such as 0.0.
        QVERIFY(j["code"].is_number_integer());
        QCOMPARE(j["code"].get<int>(), 0);
        // A reference into j, so j has to stay alive while user is read.
        const Json &user = j["data"]["user"];
        QVERIFY(j["data"]["token"].is_string());
        // Comparing Json with Json checks the kind along with the value: a numeric id sent as a
        // number would not equal the same digits sent as text.
        QCOMPARE(user["id"], Json(utf8(alice.idText())));
        QCOMPARE(user["uuid"], Json(utf8(alice.uuid)));
        QVERIFY(user["status"].is_number_integer());
        QVERIFY(user["created_at"].is_string());
        QVERIFY(!user.contains("avatar")); // absent, never null

        // A refused login carries 401 twice, as the HTTP status and as the envelope's code, and
        // its data is null.
        const Reply wrong = c.post(QStringLiteral("/auth/login"), Json{{"username", "alice"}, {"password", "nope"}});
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.code(), 401);
        QVERIFY(wrong.json()["message"].is_string());
        QVERIFY(wrong.json()["data"].is_null());
    }

    // Goes from the name check to registration, then uses the returned token, and last closes
    // registration through a setting.
    void registerAndCheckUsername() {
        HttpClient c(*server);
        // The name is taken because init() created alice.
        QCOMPARE(c.post(QStringLiteral("/auth/check-username"), Json{{"username", "alice"}}).data()["available"], Json(false));
        const Json free = c.post(QStringLiteral("/auth/check-username"), Json{{"username", "newbie"}}).data();
        QCOMPARE(free["available"], Json(true));
        QVERIFY(!free.contains("message"));
        // Nobody holds this name, yet it is not available: the check also turns down names of the
        // wrong form, with the same flag as for a taken one.
        QCOMPARE(c.post(QStringLiteral("/auth/check-username"), Json{{"username", "a-b"}}).data()["available"], Json(false));

        // Names are compared without regard to case, so ALICE collides with alice and answers 409.
        const Reply taken = c.post(QStringLiteral("/auth/register"),
                                   Json{{"username", "ALICE"}, {"password", "secret1"}, {"nickname", "x"}});
        QCOMPARE(taken.status, 409);
        const Reply ok = c.post(QStringLiteral("/auth/register"),
                                Json{{"username", "newbie"}, {"password", "secret1"}, {"nickname", "新人"},
                                     {"device_id", "d"}, {"device_type", "macos"}, {"device_name", "n"}});
        QCOMPARE(ok.code(), 0);
        QVERIFY(isIdText(ok.data()["user"]["uuid"]));
        // Registration signs the user in: its token works for /user/me without a login in between.
        c.token = qstr(ok.data()["token"].get<std::string>());
        QCOMPARE(c.get(QStringLiteral("/user/me")).data()["nickname"], Json("新人"));

        // The setting acts on the running server at once. The name and password have the same form
        // as the pair accepted above, so the 403 comes from the setting and not from the input.
        server->setSetting("allow_register", false);
        QCOMPARE(c.post(QStringLiteral("/auth/register"), Json{{"username", "other1"}, {"password", "secret1"}, {"nickname", "x"}}).status, 403);
    }

    void chatListAndChatKinds() {
        // Everything below is seen by alice. Since bob wrote the only message, her row has one
        // unread message and bob as its last sender.
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        server->addMessage(chat, bob.id, QStringLiteral("hi"));
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        const Json data = c.get(QStringLiteral("/chat/list?page=1&page_size=30")).data();
        QVERIFY(data["list"].is_array());
        QCOMPARE(data["list"].size(), size_t(1));
        const Json row = data["list"][0];
        QCOMPARE(row["chat_id"], Json(utf8(chat)));
        QCOMPARE(row["target_id"], Json(utf8(bob.idText())));        // numeric id as text
        QCOMPARE(row["target_uuid"], Json(utf8(bob.uuid)));
        QCOMPARE(row["last_msg_sender_id"], Json(utf8(bob.idText())));
        QCOMPARE(row["unread_count"], Json(1));
        QVERIFY(row["last_msg_type"].is_number_integer());
        QVERIFY(row["is_pinned"].is_boolean());
        // A private chat is listed under the other member's nickname.
        QCOMPARE(row["name"], Json("Bob"));

        const Json detail = c.get(QStringLiteral("/chat/") + chat).data();
        // The chat_id of the list is the uuid of the detail answer; the detail's id is a separate
        // field, also sent as text.
        QCOMPARE(detail["uuid"], Json(utf8(chat)));
        QCOMPARE(detail["type"], Json(1));
        QVERIFY(detail["id"].is_string());
        QCOMPARE(detail["my_role"], Json(1));
        QCOMPARE(detail["target_user_id"], Json(utf8(bob.idText())));

        // This answer has no "list" wrapper, unlike /chat/list, so a client has to parse the two
        // differently.
        const Json members = c.get(QStringLiteral("/chat/") + chat + QStringLiteral("/members")).data();
        QVERIFY(members.is_array()); // a bare array
        QCOMPARE(members.size(), size_t(2));
        QVERIFY(members[0]["user_id"].is_string());

        // Creating the private chat again answers the shared one, by numeric id or uuid.
        for (const QString &peer : {bob.idText(), bob.uuid}) {
            // member_ids names just the peer; the caller is known from the token.
            const Json again = c.post(QStringLiteral("/chat/create"),
                                      Json{{"type", 1}, {"member_ids", Json::array({utf8(peer)})}, {"is_public", false}}).data();
            QCOMPARE(again["uuid"], Json(utf8(chat)));
        }
    }

    // QtTest pairs this with the test of the same name without _data and runs that once per row.
    // The column names and types here have to match the QFETCH lines there.
    void chatListPreviewOfTheLastMessage_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("red packet claimed") << 99 << R"({"type":"red_packet_claimed","red_packet_id":"rp-1","claimer_name":"Bob"})"
                                            << "Bob 领取了红包";
        // Each kind of notice has its own word for a missing name: 用户 for the claimer here, 对方 for
        // the receiver of a transfer below.
        QTest::newRow("claimed, no name") << 99 << R"({"type":"red_packet_claimed"})" << "用户 领取了红包";
        QTest::newRow("transfer accepted") << 99 << R"({"type":"transfer_accepted","transfer_id":"t-1","receiver_name":"Bob"})"
                                           << "Bob 已收款";
        QTest::newRow("accepted, no name") << 99 << R"({"type":"transfer_accepted"})" << "对方 已收款";
        // The general label [系统消息] covers two cases: a JSON notice whose type has no wording of
        // its own, as here, and an empty text, as in the last notice row. Text that is not JSON is
        // shown unchanged.
        QTest::newRow("another notice") << 99 << R"({"type":"transfer_rejected","transfer_id":"t-1"})" << "[系统消息]";
        QTest::newRow("plain notice") << 99 << "群公告已更新" << "群公告已更新";
        QTest::newRow("empty notice") << 99 << "" << "[系统消息]";
        // A user's own words stay as typed, also when they look like a notice.
        QTest::newRow("text like a notice") << 1 << R"({"type":"red_packet_claimed","claimer_name":"Bob"})"
                                            << R"({"type":"red_packet_claimed","claimer_name":"Bob"})";
    }
    // The list row's preview says what the last message was, never a
    // notice's JSON.
    void chatListPreviewOfTheLastMessage() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, preview);
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        // The notice's JSON travels as a string inside content.text, not as a nested object, so
        // the server has to parse that string to word the preview.
        server->addMessage(chat, bob.id, type, Json{{"text", utf8(text)}});
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        // This is alice's only chat, so row 0 is the one just written to.
        const Json row = c.get(QStringLiteral("/chat/list?page=1&page_size=30")).data()["list"][0];
        QCOMPARE(row["last_msg_type"], Json(type));
        QCOMPARE(qstr(row["last_msg_text"].get<std::string>()), preview);
    }

    void otherUsersChatIsRefused() {
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        // The text doubles as a marker: the loop below looks for "secret" in each refused answer.
        const Json m = server->addMessage(chat, alice.id, QStringLiteral("secret"));
        HttpClient c(*server);
        // Eve's token is valid, so the refusal has to be 403 for a chat she is not in, and not 401
        // for a missing sign-in.
        c.token = server->issueToken(eve.id);
        const QString msgId = qstr(m["msg_id"].get<std::string>());
        const struct {
            QByteArray method;
            QString path;
            Json body;
        } cases[] = {
            {"GET", QStringLiteral("/chat/") + chat, nullptr},
            {"GET", QStringLiteral("/chat/") + chat + QStringLiteral("/members"), nullptr},
            {"GET", QStringLiteral("/message/list?chat_id=") + chat, nullptr},
            {"GET", QStringLiteral("/message/pinned?chat_id=") + chat, nullptr},
            {"POST", QStringLiteral("/message/sync"), Json{{"chat_id", utf8(chat)}, {"last_seq", 0}}},
            {"POST", QStringLiteral("/message/send"), Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "x"}}}}},
            {"POST", QStringLiteral("/message/edit"), Json{{"chat_id", utf8(chat)}, {"msg_id", utf8(msgId)}, {"content", "x"}}},
            {"POST", QStringLiteral("/message/revoke"), Json{{"chat_id", utf8(chat)}, {"msg_id", utf8(msgId)}}},
            {"POST", QStringLiteral("/message/forward"),
             Json{{"source_chat_id", utf8(chat)}, {"source_msg_id", utf8(msgId)}, {"target_chat_id", utf8(chat)}}},
            {"POST", QStringLiteral("/chat/") + chat + QStringLiteral("/join"), nullptr},
        };
        // A null body in the table means the case has none of its own: a POST then sends an empty
        // JSON object and a GET sends nothing.
        for (const auto &cs : cases) {
            const Reply r = cs.body.is_null() ? c.send(cs.method, cs.path, cs.method == "POST" ? QByteArray("{}") : QByteArray())
                                              : c.send(cs.method, cs.path, bytes(cs.body));
            // All cases share one test function, so the message names the path that failed. A
            // failed check returns at once, and the cases after it do not run.
            QVERIFY2(r.status == 403, qPrintable(cs.path + QStringLiteral(" -> ") + QString::number(r.status)));
            QVERIFY(r.code() != 0);
            // An error answer must not quote the message it refuses to show.
            QVERIFY(!r.body.contains("secret"));
        }
        // The refused send and the refused forward would each have added a message to this chat;
        // it still holds just the first.
        QCOMPARE(server->store().chat(chat)->messages.size(), size_t(1));
    }

    void sendAssignsSeqAndDeduplicatesRetries() {
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        // The client id is a parameter so that a retry can be played by sending the same one
        // twice.
        auto send = [&](const char *clientId, const char *text) {
            return c.post(QStringLiteral("/message/send"),
                          Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", text}}}, {"client_msg_id", clientId}});
        };
        const Json first = send("c-1", "one").data();
        // Numbers belong to the chat and start at 1.
        QCOMPARE(first["seq"], Json(1));
        // A message names its sender by uuid, while last_msg_sender_id in the chat list is the
        // numeric id as text. Code that matches one against the other has to convert.
        QCOMPARE(first["sender_id"], Json(utf8(alice.uuid)));
        QCOMPARE(first["chat_id"], Json(utf8(chat)));
        QCOMPARE(first["client_msg_id"], Json("c-1"));
        QVERIFY(first["msg_id"].is_string());
        QVERIFY(first["reactions"].is_array());
        QVERIFY(first["is_revoked"].is_boolean());

        // The retry gets the stored message back, with the same msg_id and seq, as if it had been
        // the first attempt.
        const Json retry = send("c-1", "one").data();
        QCOMPARE(retry["msg_id"], first["msg_id"]);
        QCOMPARE(retry["seq"], Json(1));
        // Getting 2 here shows that the retry used up no number; otherwise clients would see a
        // gap.
        QCOMPARE(send("c-2", "two").data()["seq"], Json(2));

        // The same client id from another sender is another message.
        HttpClient b(*server);
        b.token = server->issueToken(bob.id);
        QCOMPARE(b.post(QStringLiteral("/message/send"),
                        Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "x"}}}, {"client_msg_id", "c-1"}})
                     .data()["seq"],
                 Json(3));
        // Four sends, three messages: c-1 and c-2 from alice and c-1 from bob, with the retry
        // counted once.
        QCOMPARE(server->store().chat(chat)->messages.size(), size_t(3));
    }

    // The two ways to read messages run in opposite directions: the list goes from newest to
    // oldest, the sync from oldest to newest.
    void listPagesAndSyncReturnsEverythingAfterLastSeq() {
        const QString chat = server->createGroup(alice.id, {bob.id}, QStringLiteral("g"));
        // The chat starts empty, so message i gets seq i. Odd ones come from alice, even ones from
        // bob, and 150 is enough for several pages of 30.
        for (int i = 1; i <= 150; ++i) server->addMessage(chat, i % 2 ? alice.id : bob.id, QStringLiteral("m%1").arg(i));
        HttpClient c(*server);
        c.token = server->issueToken(bob.id);

        const Json page = c.get(QStringLiteral("/message/list?chat_id=%1&limit=30").arg(chat)).data();
        QVERIFY(page.is_array());
        QCOMPARE(page.size(), size_t(30));
        QCOMPARE(page[0]["seq"], Json(150));
        // before_seq itself is left out: 121 with a limit of 30 gives 120 down to 91.
        const Json older = c.get(QStringLiteral("/message/list?chat_id=%1&before_seq=121&limit=30").arg(chat)).data();
        QCOMPARE(older[0]["seq"], Json(120));
        QCOMPARE(older[29]["seq"], Json(91));
        // Near the start the page is just shorter: below 3 there are only 2 and 1.
        QCOMPARE(c.get(QStringLiteral("/message/list?chat_id=%1&before_seq=3").arg(chat)).data().size(), size_t(2));

        // last_seq is left out as well, so 10 gives 11 to 150, which is 140 messages. They come in
        // one answer, not cut to a page.
        const Json synced = c.post(QStringLiteral("/message/sync"), Json{{"chat_id", utf8(chat)}, {"last_seq", 10}}).data();
        QVERIFY(synced.is_array());
        QCOMPARE(synced.size(), size_t(140));
        QCOMPARE(synced[0]["seq"], Json(11));
        QCOMPARE(synced[139]["seq"], Json(150));
    }

    void readMarksEditsRevokesPinsAndReactions() {
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        HttpClient a(*server), b(*server);
        a.token = server->issueToken(alice.id);
        b.token = server->issueToken(bob.id);
        const Json m = a.post(QStringLiteral("/message/send"),
                              Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "hello"}}}}).data();
        const std::string id = m["msg_id"].get<std::string>();
        QCOMPARE(b.get(QStringLiteral("/chat/list")).data()["list"][0]["unread_count"], Json(1));
        // Reading is reported as a position in the chat, here up to seq 1, which brings bob's
        // unread count from 1 to 0.
        QCOMPARE(b.post(QStringLiteral("/message/read"), Json{{"chat_id", utf8(chat)}, {"msg_seq", 1}}).code(), 0);
        QCOMPARE(b.get(QStringLiteral("/chat/list")).data()["list"][0]["unread_count"], Json(0));
        // Bob's read mark shows on alice's side as the status of her own message.
        QCOMPARE(a.get(QStringLiteral("/message/list?chat_id=") + chat).data()[0]["status"], Json(3));

        // Being a member of the chat is not enough to edit: bob gets 403 for alice's message, and
        // alice succeeds with the same kind of request.
        QCOMPARE(b.post(QStringLiteral("/message/edit"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"content", "x"}}).status, 403);
        QCOMPARE(a.post(QStringLiteral("/message/edit"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"content", "edited"}}).code(), 0);

        // Sent twice on purpose. Both calls succeed, and the pinned message below still has one
        // reaction, so a repeat by the same user does not add up.
        QCOMPARE(b.post(QStringLiteral("/message/reaction/add"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"emoji", "👍"}}).code(), 0);
        QCOMPARE(b.post(QStringLiteral("/message/reaction/add"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}, {"emoji", "👍"}}).code(), 0);
        // Pinning, unlike editing, is open to a member who did not write the message.
        QCOMPARE(b.post(QStringLiteral("/message/pin"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}}).data()["msg_id"], Json(id));
        const Json pinned = a.get(QStringLiteral("/message/pinned?chat_id=") + chat).data();
        QCOMPARE(pinned.size(), size_t(1));
        // The pinned list shows the message as it is now, with the edit applied. The edit was sent
        // as a plain string and comes back under content.text.
        QCOMPARE(pinned[0]["content"]["text"], Json("edited"));
        QCOMPARE(pinned[0]["is_edited"], Json(true));
        QCOMPARE(pinned[0]["reactions"].size(), size_t(1));
        QCOMPARE(pinned[0]["reactions"][0]["user_id"], Json(utf8(bob.uuid)));

        // A recall after two minutes is refused; within them it empties the content.
        server->advanceTime(121 * 1000);
        // Alice wrote this message herself, so the 403 is due to its age: 121 seconds against a
        // limit of 120.
        QCOMPARE(a.post(QStringLiteral("/message/revoke"), Json{{"chat_id", utf8(chat)}, {"msg_id", id}}).status, 403);
        // Sent after the clock was moved, so its age counts from the new time and the recall falls
        // within the limit.
        const Json fresh = a.post(QStringLiteral("/message/send"),
                                  Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "oops"}}}}).data();
        QCOMPARE(a.post(QStringLiteral("/message/revoke"), Json{{"chat_id", utf8(chat)}, {"msg_id", fresh["msg_id"]}}).code(), 0);
        const Json listed = a.get(QStringLiteral("/message/list?chat_id=") + chat).data();
        // The list starts with the newest message, so entry 0 is the recalled one. It keeps its
        // place in the list and is marked, not removed.
        QCOMPARE(listed[0]["is_revoked"], Json(true));
        QVERIFY(listed[0]["content"].empty());
    }

    void tokenExpiryRefreshAndRevocation() {
        HttpClient c(*server);
        c.login(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        const QString first = c.token;
        QCOMPARE(c.get(QStringLiteral("/user/me")).status, 200);

        // Expiry and revocation differ in what comes after. Both make requests answer 401, but an
        // expired token can still be traded for a new one, while a revoked one cannot.
        server->expireToken(first);
        const Reply expired = c.get(QStringLiteral("/user/me"));
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.code(), 401);

        // The client still holds the expired token, and the refresh is asked for with that one and
        // an empty body.
        const Reply refreshed = c.send("POST", QStringLiteral("/auth/refresh"), {}, {});
        QCOMPARE(refreshed.status, 200);
        QCOMPARE(refreshed.code(), 0);
        const QString second = qstr(refreshed.data()["token"].get<std::string>());
        QVERIFY(!second.isEmpty() && second != first);
        QCOMPARE(c.send("POST", QStringLiteral("/auth/refresh"), {}, {}).status, 401); // the old token is spent

        // Until this line the client kept sending the old token; the new one has to be put in by
        // hand.
        c.token = second;
        QCOMPARE(c.get(QStringLiteral("/user/me")).data()["uuid"], Json(utf8(alice.uuid)));
        // Revoking blocks both the normal request and the refresh, so the user has to sign in
        // again.
        server->revokeToken(second);
        QCOMPARE(c.get(QStringLiteral("/user/me")).status, 401);
        QCOMPARE(c.send("POST", QStringLiteral("/auth/refresh"), {}, {}).status, 401);

        // Lifetime runs out on the server's clock.
        c.token = server->issueToken(alice.id);
        // Eight days in milliseconds, 691,200,000, which is past the lifetime of a token just
        // issued. No real waiting is involved.
        server->advanceTime(8LL * 24 * 3600 * 1000);
        QCOMPARE(c.get(QStringLiteral("/user/me")).status, 401);
    }

    // Walks a session from pending through scanned to confirmed, with the desktop polling and the
    // phone acting. The order of the polls matters, because the first full poll after the
    // confirmation uses up the token.
    void qrLoginReleasesItsTokenOnce() {
        HttpClient desktop(*server), phone(*server);
        const Json created = desktop.post(QStringLiteral("/auth/qr/create"),
                                          Json{{"device_id", "d"}, {"device_type", "macos"}, {"device_name", "My PC"}}).data();
        const QString sid = qstr(created["session_id"].get<std::string>());
        QCOMPARE(created["expires_in"], Json(180));
        // Handed to the creator of the session alone; a poll has to show it to be given the
        // sign-in token.
        const QString pollToken = qstr(created["poll_token"].get<std::string>());
        // Each call is a new request, and after the confirmation it changes the server's state. A
        // result needed more than once has to be kept, as confirmed is below.
        auto status = [&] {
            return desktop.get(QStringLiteral("/auth/qr/status?session_id=") + sid + QStringLiteral("&poll_token=") +
                               pollToken).data();
        };
        QCOMPARE(status()["status"], Json("pending"));

        phone.token = server->issueToken(alice.id);
        const Json scanned = phone.post(QStringLiteral("/auth/qr/scan"), Json{{"session_id", utf8(sid)}}).data();
        // The scan answers with the device details given at creation, so the phone can show what
        // is about to be signed in.
        QCOMPARE(scanned["device_type"], Json("macos"));
        QCOMPARE(scanned["device_name"], Json("My PC"));
        QCOMPARE(status()["status"], Json("scanned"));
        QCOMPARE(status()["scanner_nickname"], Json("爱丽丝"));

        HttpClient stranger(*server);
        stranger.token = server->issueToken(bob.id);
        // Bob is signed in but did not scan the code, so he cannot confirm. This has to come
        // before alice confirms; afterwards a refusal could just mean that the session was
        // finished.
        QVERIFY(stranger.post(QStringLiteral("/auth/qr/confirm"), Json{{"session_id", utf8(sid)}}).code() != 0);

        QCOMPARE(phone.post(QStringLiteral("/auth/qr/confirm"), Json{{"session_id", utf8(sid)}}).code(), 0);
        // Someone who read the code but never created the session gets no token.
        const Json bystander = desktop.get(QStringLiteral("/auth/qr/status?session_id=") + sid).data();
        // This poll comes before the creator's on purpose: it sees the state but no token, and the
        // next poll shows that it did not use the token up.
        QCOMPARE(bystander["status"], Json("confirmed"));
        QVERIFY(!bystander.contains("token"));
        const Json confirmed = status();
        QCOMPARE(confirmed["status"], Json("confirmed"));
        QVERIFY(confirmed["token"].is_string());
        QCOMPARE(confirmed["user"]["uuid"], Json(utf8(alice.uuid)));
        QVERIFY(server->isTokenValid(qstr(confirmed["token"].get<std::string>())));
        // The state stays confirmed, but the token is gone after its one release.
        const Json again = status();
        QCOMPARE(again["status"], Json("confirmed"));
        QVERIFY(!again.contains("token"));

        // Another session cancelled, and one left to expire.
        const QString sid2 = qstr(desktop.post(QStringLiteral("/auth/qr/create"), Json::object()).data()["session_id"].get<std::string>());
        // A session can be cancelled from the phone without a scan before it. The two polls below
        // also show that the state can be read without the poll token.
        phone.post(QStringLiteral("/auth/qr/cancel"), Json{{"session_id", utf8(sid2)}});
        QCOMPARE(desktop.get(QStringLiteral("/auth/qr/status?session_id=") + sid2).data()["status"], Json("cancelled"));
        const QString sid3 = qstr(desktop.post(QStringLiteral("/auth/qr/create"), Json::object()).data()["session_id"].get<std::string>());
        // One second past the 180 that expires_in promised.
        server->advanceTime(181 * 1000);
        QCOMPARE(desktop.get(QStringLiteral("/auth/qr/status?session_id=") + sid3).data()["status"], Json("expired"));
    }

    void uploadsUseRandomNamesAndMediaServesRanges() {
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        QByteArray payload;
        // The bytes run through the alphabet, so a slice cut at a wrong offset shows: 990 % 26 is
        // 2 and that range starts with 'c', while the one from 995 starts with 'h'.
        for (int i = 0; i < 1000; ++i) payload += char('a' + i % 26);
        // The name carries a path, a space and an extension in capitals. Of all this only the
        // extension may come through, in lower case.
        const Reply up = c.upload(QStringLiteral("/upload/file"), QStringLiteral("../../evil name.PHP5"), payload);
        QCOMPARE(up.code(), 0);
        const QString url = qstr(up.data()["url"].get<std::string>());
        QVERIFY2(QRegularExpression(QStringLiteral("^/uploads/[0-9a-f]{32}\\.php5$")).match(url).hasMatch(), qPrintable(url));
        QCOMPARE(up.data()["size"], Json(1000));
        // This count has to come before the uploads further down, each of which adds a file.
        QCOMPARE(QDir(server->uploadDir()).entryList(QDir::Files).size(), 1);
        QVERIFY(!QFile::exists(QDir(server->dataDir()).filePath(QStringLiteral("evil name.PHP5"))));

        // The duration goes along as a form field and is not counted in size, which is the 3 bytes
        // of "abc".
        const Reply voice = c.upload(QStringLiteral("/upload/voice"), QStringLiteral("voice_1.m4a"), "abc", {{"duration", "1500"}});
        QCOMPARE(voice.data()["size"], Json(3));
        QVERIFY(voice.data()["url"].get<std::string>().ends_with(".m4a"));
        // The last extension contains a '?', so the stored name ends in .bin; the .jpg in the
        // middle is not used instead.
        QVERIFY(c.upload(QStringLiteral("/upload/image"), QStringLiteral("a.jpg.exe?x"), "x").data()["url"].get<std::string>().ends_with(".bin"));

        HttpClient anon(*server); // media needs no token
        const Reply full = anon.get(url);
        QCOMPARE(full.status, 200);
        QCOMPARE(full.body, payload);
        QCOMPARE(full.header("Content-Length"), QByteArray("1000"));
        // A .php5 file is sent as plain bytes, with no type derived from its extension.
        QCOMPARE(full.header("Content-Type"), QByteArray("application/octet-stream"));

        // The last byte is 999. An end beyond it is cut back, so 995-5000 gives 5 bytes; a start
        // at 1000 is past the end and answers 416 with the total size. Two ranges at once are
        // answered with the whole file and status 200.
        const struct {
            QByteArray range;
            int status;
            QByteArray contentRange;
            qsizetype from, len;
        } ranges[] = {
            {"bytes=0-9", 206, "bytes 0-9/1000", 0, 10},
            {"bytes=990-", 206, "bytes 990-999/1000", 990, 10},
            {"bytes=-5", 206, "bytes 995-999/1000", 995, 5},
            {"bytes=995-5000", 206, "bytes 995-999/1000", 995, 5},
            {"bytes=1000-", 416, "bytes */1000", 0, 0},
            {"bytes=0-1,5-6", 200, "", 0, 1000},
        };
        for (const auto &r : ranges) {
            const Reply got = anon.send("GET", url, {}, {}, {{"Range", r.range}});
            QCOMPARE(got.status, r.status);
            // For the whole-file answer the expected value is empty, which a missing header
            // matches as well.
            QCOMPARE(got.header("Content-Range"), r.contentRange);
            // The body of a 416 is not the file, so there is no slice to compare it with.
            if (r.status != 416) QCOMPARE(got.body, payload.mid(r.from, r.len));
        }
        // HEAD reports the length a GET would have, with no body behind it.
        const Reply head = anon.send("HEAD", url, {}, {});
        QCOMPARE(head.status, 200);
        QCOMPARE(head.header("Content-Length"), QByteArray("1000"));
        QVERIFY(head.body.isEmpty());
        // The name has the right form but was never uploaded, so this is 404 for a missing file.
        QCOMPARE(anon.get(QStringLiteral("/uploads/0123456789abcdef0123456789abcdef.png")).status, 404);
    }

    void settingsAndOfficialContacts() {
        HttpClient c(*server);
        // No token has been set yet: the settings and both legal texts can be read before signing
        // in.
        const Json settings = c.get(QStringLiteral("/app/settings")).data();
        // An exact count, so adding or dropping a setting on the test server fails here until the
        // number is changed too.
        QCOMPARE(settings.size(), size_t(22));
        QCOMPARE(settings["max_image_size"], Json(10));
        QVERIFY(settings["official_users"].is_array());
        QVERIFY(c.get(QStringLiteral("/app/user-agreement")).data()["content"].is_string());
        QVERIFY(c.get(QStringLiteral("/app/privacy-policy")).data()["title"].is_string());

        server->setSetting("official_users", Json::array({utf8(eve.idText())}));
        c.token = server->issueToken(alice.id);
        // The sync can be repeated: the first call adds eve, the second finds her there and
        // reports 0.
        QCOMPARE(c.post(QStringLiteral("/user-settings/sync-official-contacts")).data()["added"], Json(1));
        QCOMPARE(c.post(QStringLiteral("/user-settings/sync-official-contacts")).data()["added"], Json(0));
        const Json contacts = c.get(QStringLiteral("/contact/list")).data()["list"];
        QCOMPARE(contacts.size(), size_t(1));
        QCOMPARE(contacts[0]["uuid"], Json(utf8(eve.uuid)));
        QVERIFY(contacts[0]["is_online"].is_boolean());
        // Contacts are removed by uuid, although official_users above names the user by numeric
        // id.
        QCOMPARE(c.send("DELETE", QStringLiteral("/contact/") + eve.uuid, {}, {}).code(), 0);
        QCOMPARE(c.get(QStringLiteral("/contact/list")).data()["list"].size(), size_t(0));
    }

    // The user search also finds public groups and channels, member or not;
    // private and dissolved ones stay hidden.
    void searchAllFindsPublicGroupsAndChannels() {
        const QString open = server->createGroup(bob.id, {eve.id}, QStringLiteral("Team Open"));
        // Set straight in the server's store after creation. Alice is not a member of this group,
        // so being public is what lets her find it.
        server->store().chat(open)->isPublic = true;
        // Alice belongs to this one, and the search still leaves it out: membership does not make
        // a private group show up.
        server->createGroup(bob.id, {alice.id}, QStringLiteral("Team Hidden"));
        // Found below without being marked public here, unlike the group.
        const QString news = server->createChannel(bob.id, QStringLiteral("team news"), {alice.id});
        const QString gone = server->createChannel(bob.id, QStringLiteral("Team Gone"));
        // The name matches the keyword, so it is the status that keeps this channel out of the
        // result.
        server->store().chat(gone)->status = 2;
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        // The keyword in capitals has to match both "Team Open" and "team news", so case is
        // ignored.
        const Json list = c.get(QStringLiteral("/user/search-all?keyword=TEAM&type=all")).data()["list"];
        QVERIFY(list.is_array());
        // Keyed by id, so the checks do not depend on the order of the results. The contains()
        // checks come first because operator[] on this map would insert an empty entry for a
        // missing id.
        QMap<QString, Json> byId;
        for (const Json &e : list) byId.insert(qstr(e["id"].get<std::string>()), e);
        QCOMPARE(byId.size(), 2);
        QVERIFY(byId.contains(open));
        QVERIFY(byId.contains(news));
        QCOMPARE(byId[open]["type"], Json("group"));
        QCOMPARE(byId[open]["name"], Json("Team Open"));
        // The owner counts as a member: bob and eve here, bob and alice in the channel below.
        QCOMPARE(byId[open]["member_count"], Json(2));
        QCOMPARE(byId[open]["is_member"], Json(false));
        QCOMPARE(byId[news]["type"], Json("channel"));
        QCOMPARE(byId[news]["member_count"], Json(2));
        QCOMPARE(byId[news]["is_member"], Json(true));
        // A user still comes first and answers as one.
        const Json users = c.get(QStringLiteral("/user/search-all?keyword=bob&type=all")).data()["list"];
        // Bob owns all the chats above, but their names do not contain the keyword, so he is the
        // only hit.
        QCOMPARE(users.size(), size_t(1));
        QCOMPARE(users[0]["type"], Json("user"));
    }

    void scriptedAnswersAndRequestLog() {
        HttpClient c(*server);
        c.token = server->issueToken(alice.id);
        // The given body is sent as it is, without the usual envelope, so the test compares raw
        // bytes.
        server->failNext("GET", QStringLiteral("/user/me"), 503, QByteArray("down"));
        const Reply scripted = c.get(QStringLiteral("/user/me"));
        QCOMPARE(scripted.status, 503);
        QCOMPARE(scripted.body, QByteArray("down"));
        QCOMPARE(c.get(QStringLiteral("/user/me")).status, 200); // one-shot

        // The empty method and the {id} part let one script match this GET for a chat that does
        // not exist. Without a body of its own the answer is an envelope with code 500, and -1
        // keeps the script in place until clearScripts().
        server->failNext({}, QStringLiteral("/chat/{id}/members"), 500, std::nullopt, -1);
        for (int i = 0; i < 2; ++i) QCOMPARE(c.get(QStringLiteral("/chat/any/members")).code(), 500); // sticky
        server->clearScripts();

        // Qt resends a request once by itself when a reused connection closes
        // before the answer, so a drop that must reach the caller is sticky.
        server->dropNext("POST", QStringLiteral("/message/send"), -1);
        const QString chat = server->createPrivateChat(alice.id, bob.id);
        const Reply dropped = c.post(QStringLiteral("/message/send"),
                                     Json{{"chat_id", utf8(chat)}, {"type", 1}, {"content", {{"text", "x"}}}});
        // Status 0 means that no HTTP answer arrived; the reason is in error.
        QCOMPARE(dropped.status, 0);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        QVERIFY(server->store().chat(chat)->messages.empty()); // dropped before the handler ran
        server->clearScripts();
        // Taken from the log and not assumed to be 1, since Qt may have sent the dropped request
        // more than once. The count near the end is compared with this number.
        const int dropCount = server->requestCount(QStringLiteral("/message/send"));
        QVERIFY(dropCount >= 1);

        server->hangNext("GET", QStringLiteral("/ping"));
        // The server does not answer, so the client's own limit ends the request. The limit goes
        // back up right after, or the later requests would run under it.
        c.timeoutMs = 300;
        QCOMPARE(c.get(QStringLiteral("/ping")).error, QNetworkReply::OperationCanceledError);
        c.timeoutMs = 10000;
        // On a slow run the client can give up before its request reached the
        // server: the hang it never met must not catch the next request.
        server->clearScripts();

        // A delay well below the client's limit still ends in a normal answer.
        server->delayNext("GET", QStringLiteral("/ping"), 50);
        QCOMPARE(c.get(QStringLiteral("/ping")).status, 200);

        // Raw bodies are logged exactly, key order included.
        const QByteArray raw = "{\"chat_id\":\"" + chat.toUtf8() + "\",\"type\":1,\"content\":{\"text\":\"keys\"},\"client_msg_id\":\"k\"}";
        // Sent as bytes and not through Json, so the log can be compared with exactly what was
        // written.
        c.send("POST", QStringLiteral("/message/send"), raw);
        const auto logged = server->lastRequest(QStringLiteral("/message/send"), "POST");
        // Checked before the lines below reach through it.
        QVERIFY(logged);
        QCOMPARE(logged->body, raw);
        // The keys come in the order of the raw text, which is not alphabetical here.
        QCOMPARE(logged->bodyKeys(), QStringList({"chat_id", "type", "content", "client_msg_id"}));
        QCOMPARE(logged->header("authorization"), "Bearer " + c.token.toUtf8());
        QCOMPARE(logged->status, 200);
        // Exactly one more than before: this request reused the path of the dropped one and was
        // logged once.
        QCOMPARE(server->requestCount(QStringLiteral("/message/send")), dropCount + 1);

        c.upload(QStringLiteral("/upload/voice"), QStringLiteral("voice_9.m4a"), "abc", {{"duration", "900"}});
        const auto up = server->lastRequest(QStringLiteral("/upload/voice"));
        // The file and the duration field each count as a part; a plain field is looked up by name
        // just like the file.
        QCOMPARE(up->parts.size(), 2);
        QCOMPARE(up->part(QStringLiteral("file"))->filename, QStringLiteral("voice_9.m4a"));
        QCOMPARE(up->part(QStringLiteral("file"))->data, QByteArray("abc"));
        QCOMPARE(up->part(QStringLiteral("duration"))->data, QByteArray("900"));
        // The upload is already in the log, so a wait for one request is met.
        QVERIFY(server->waitForRequests(QStringLiteral("/upload/voice"), 1, 10));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
LIRUNE_TEST_MAIN(TestServerRestTest)
#include "test_server_rest_test.moc"
