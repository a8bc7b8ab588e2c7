// The test backend's moments: who sees a moment, the author-only changes,
// what each user hid or blocked, the received comments, replies and likes
// with their pushes, and the lists of the notifications and search pages.
#include "test_main.h"
#include "test_server_client.h"

#include "server/backend.h"

using namespace lirune::testserver;
using namespace lirune::testserver::testing;

namespace {

// Keeps the server's order, which the tests compare as well. A value that is no list becomes a
// marker entry, so it cannot pass for an expected empty list and shows up in the failure text.
QStringList idsOf(const Json &list) {
    QStringList out;
    if (!list.is_array()) return {QStringLiteral("<not a list>")};
    for (const Json &m : list) out << qstr(m["id"].get<std::string>());
    return out;
}

} // namespace

// A new server for each test, so moments, blocks and pushes do not carry over. The cast is fixed:
// bob is a contact of alice, carol is not, and each of the three has a signed-in client.
class TestServerMomentsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> server;
    TestUser alice, bob, carol;
    std::unique_ptr<HttpClient> asAlice, asBob, asCarol;

    // Creates the moment directly in the server, without a request. The tests use visibility 1 for
    // public, 2 for contacts, 3 for the selected users and 4 for private; the selected list
    // matters for 3.
    QString post(qint64 author, int visibility, const QString &text, QStringList selected = {}) {
        MomentSpec s;
        s.content = text;
        s.visibility = visibility;
        s.selectedContacts = selected;
        return server->createMoment(author, s);
    }
    // One page of up to 20 moments, newest first, as this client's user sees them.
    QStringList feed(HttpClient &c) { return idsOf(c.get(QStringLiteral("/moment/list?page=1&page_size=20")).data()["list"]); }

private Q_SLOTS:
    void init() {
        server = std::make_unique<TestServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        alice = server->createUser(QStringLiteral("alice"), QStringLiteral("alice-pw"), QStringLiteral("Alice"));
        bob = server->createUser(QStringLiteral("bobby"), QStringLiteral("bobby-pw"), QStringLiteral("Bob"));
        carol = server->createUser(QStringLiteral("carol"), QStringLiteral("carol-pw"), QStringLiteral("Carol"));
        server->addContact(alice.id, bob.id);
        asAlice = std::make_unique<HttpClient>(*server);
        asBob = std::make_unique<HttpClient>(*server);
        asCarol = std::make_unique<HttpClient>(*server);
        // login() keeps the token in the client, so later requests are made as that user.
        asAlice->login(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        asBob->login(QStringLiteral("bobby"), QStringLiteral("bobby-pw"));
        asCarol->login(QStringLiteral("carol"), QStringLiteral("carol-pw"));
    }
    void cleanup() {
        // The clients hold references to the server, so they go first.
        asAlice.reset();
        asBob.reset();
        asCarol.reset();
        server.reset();
    }

    // Each visibility and who sees it: the author always; contacts of the
    // author; the selected users (by numeric id or uuid); nobody else for private.
    void visibility() {
        const QString pub = post(alice.id, 1, QStringLiteral("public"));
        const QString contacts = post(alice.id, 2, QStringLiteral("contacts"));
        const QString selected = post(alice.id, 3, QStringLiteral("selected"), {carol.uuid});
        const QString mine = post(alice.id, 4, QStringLiteral("private"));
        // Newest first, so the author's list is the reverse of the order of posting.
        QCOMPARE(feed(*asAlice), (QStringList{mine, selected, contacts, pub}));
        // Bob gets the contacts moment but not the selected one; carol, who is selected but no
        // contact, gets it the other way round.
        QCOMPARE(feed(*asBob), (QStringList{contacts, pub}));
        QCOMPARE(feed(*asCarol), (QStringList{selected, pub}));
        // A moment the viewer may not see answers 404, as if it did not exist, for reading and for
        // liking alike. Compare authorOnlyAndPerViewerBlocks(), where a visible moment of someone
        // else answers 403.
        QCOMPARE(asBob->get(QStringLiteral("/moment/%1/detail").arg(mine)).status, 404);
        QCOMPARE(asBob->post(QStringLiteral("/moment/%1/like").arg(mine)).status, 404);
    }

    // The wire object: ids and user ids as text, counters as integers, the
    // viewer's own like, no null values.
    void momentObject() {
        MomentSpec s;
        s.content = QStringLiteral("视频");
        s.contentType = 3;
        s.mediaUrls = {QStringLiteral("/uploads/v.mp4")};
        s.videoThumbnail = QStringLiteral("/uploads/v.jpg");
        s.topics = {QStringLiteral("旅行")};
        const QString id = server->createMoment(alice.id, s);
        // Bob's like makes is_liked true in his view and leaves it false in alice's, so the field
        // has to be worked out per viewer and not stored with the moment.
        QVERIFY(server->likeMoment(id, bob.id));
        const Json m = asBob->get(QStringLiteral("/moment/%1/detail").arg(id)).data();
        QCOMPARE(qstr(m["id"].get<std::string>()), id);
        QCOMPARE(qstr(m["user_id"].get<std::string>()), alice.uuid);
        QCOMPARE(qstr(m["user_name"].get<std::string>()), QStringLiteral("Alice"));
        QVERIFY(m["content_type"].is_number_integer() && m["visibility"].is_number_integer());
        QCOMPARE(m["like_count"].get<int>(), 1);
        QVERIFY(m["is_liked"].get<bool>());
        QVERIFY(!asAlice->get(QStringLiteral("/moment/%1/detail").arg(id)).data()["is_liked"].get<bool>());
        QCOMPARE(qstr(m["video_thumbnail"].get<std::string>()), QStringLiteral("/uploads/v.jpg"));
        // Alice has no avatar set here and the moment has no selected users: such keys are left
        // out instead of being sent empty or null.
        QVERIFY(!m.contains("selected_contacts") && !m.contains("user_avatar"));
        for (auto it = m.begin(); it != m.end(); ++it) QVERIFY2(!it->is_null(), it.key().c_str());
    }

    // Only the author changes or deletes a moment; hiding and blocking act
    // for the one who asks.
    void authorOnlyAndPerViewerBlocks() {
        const QString a1 = post(alice.id, 1, QStringLiteral("a1"));
        const QString a2 = post(alice.id, 1, QStringLiteral("a2"));
        const QString b1 = post(bob.id, 1, QStringLiteral("b1"));
        // Bob can see a1, so he is told 403 and not 404.
        QCOMPARE(asBob->del(QStringLiteral("/moment/") + a1).status, 403);
        QCOMPARE(asBob->put(QStringLiteral("/moment/") + a1, Json{{"visibility", 4}}).status, 403);
        // 5 lies outside the visibilities 1 to 4 and is refused even for the author.
        QCOMPARE(asAlice->put(QStringLiteral("/moment/") + a1, Json{{"visibility", 5}}).status, 400);
        QCOMPARE(asAlice->put(QStringLiteral("/moment/") + a1, Json{{"visibility", 4}}).code(), 0);
        // a1 is private now and gone from bob's feed. The change does not move it in the order, as
        // alice's last feed shows.
        QCOMPARE(feed(*asBob), (QStringList{b1, a2}));

        QCOMPARE(asCarol->post(QStringLiteral("/moment/%1/block").arg(b1)).code(), 0);
        QCOMPARE(feed(*asCarol), (QStringList{a2}));
        // Carol's block of b1 touches her own feed and leaves bob's as it was.
        QCOMPARE(feed(*asBob), (QStringList{b1, a2}));
        QCOMPARE(asBob->post(QStringLiteral("/moment/block-user/") + alice.uuid).code(), 0);
        // Blocking alice takes her remaining public moment a2 out of bob's feed; his own b1 stays.
        QCOMPARE(feed(*asBob), (QStringList{b1}));
        // Nobody can block himself (400), and an unknown user is a 404.
        QCOMPARE(asBob->post(QStringLiteral("/moment/block-user/") + bob.idText()).status, 400);
        QCOMPARE(asBob->post(QStringLiteral("/moment/block-user/nobody")).status, 404);
        QCOMPARE(asAlice->del(QStringLiteral("/moment/") + a2).code(), 0);
        // With a2 deleted, alice still sees b1 and her own private a1; bob's block of her does not
        // hide his moments from her.
        QCOMPARE(feed(*asAlice), (QStringList{b1, a1}));
    }

    // Comments newest first, paged; a reply reaches the replied commenter.
    // Comments, replies and likes by others reach the author as received
    // items and as pushes; the author's own do not.
    void receivedItemsAndPushes() {
        WsClient ws(*server);
        QVERIFY(ws.open(asAlice->token));
        // open() tells that the client's side is connected. The server must have registered the
        // socket too, or the first push could be sent before there is anyone to receive it.
        QVERIFY(server->waitForSockets(alice.id, 1));
        WsClient bobWs(*server);
        QVERIFY(bobWs.open(asBob->token));
        QVERIFY(server->waitForSockets(bob.id, 1));
        const QString id = post(alice.id, 1, QStringLiteral("早安，今天去爬山"));
        const Json first = asBob->post(QStringLiteral("/moment/%1/comment").arg(id), Json{{"content", "好呀"}}).data();
        QCOMPARE(qstr(first["user_id"].get<std::string>()), bob.uuid);
        // Carol's comment below names this id in reply_to_id, which makes it a reply to bob.
        const QString firstId = qstr(first["id"].get<std::string>());
        asAlice->post(QStringLiteral("/moment/%1/comment").arg(id), Json{{"content", "几点？"}});
        asCarol->post(QStringLiteral("/moment/%1/comment").arg(id),
                      Json{{"content", "带我一个"}, {"reply_to_id", firstId.toStdString()}});
        asCarol->post(QStringLiteral("/moment/%1/like").arg(id));
        // Alice likes her own moment. This must produce neither a received like nor a push, which
        // the counts below check.
        asAlice->post(QStringLiteral("/moment/%1/like").arg(id));
        QCOMPARE(asCarol->post(QStringLiteral("/moment/%1/comment").arg(id), Json{{"content", ""}}).status, 400);

        // Three comments exist by now, and a page of two holds the newest: carol's reply first,
        // then alice's own.
        const Json page = asAlice->get(QStringLiteral("/moment/%1/comments?page=1&page_size=2").arg(id)).data();
        QCOMPARE(page["list"].size(), size_t(2));
        QCOMPARE(qstr(page["list"][0]["content"].get<std::string>()), QStringLiteral("带我一个"));
        QCOMPARE(qstr(page["list"][0]["reply_to_name"].get<std::string>()), QStringLiteral("Bob"));

        const Json received = asAlice->get(QStringLiteral("/moment/my/comments?type=all")).data()["list"];
        QCOMPARE(received.size(), size_t(1)); // carol's answer went to bob, alice's own comment is not received
        QCOMPARE(qstr(received[0]["type"].get<std::string>()), QStringLiteral("received_comment"));
        QCOMPARE(qstr(received[0]["moment_brief"].get<std::string>()), QStringLiteral("早安，今天去爬山"));
        const Json bobs = asBob->get(QStringLiteral("/moment/my/comments?type=all")).data()["list"];
        QCOMPARE(qstr(bobs[0]["type"].get<std::string>()), QStringLiteral("received_reply"));
        const Json likes = asAlice->get(QStringLiteral("/moment/my/received-likes")).data()["list"];
        // Carol's like counts, alice's own does not.
        QCOMPARE(likes.size(), size_t(1));
        QCOMPARE(qstr(likes[0]["user_id"].get<std::string>()), carol.uuid);
        QVERIFY(!likes[0].contains("content"));

        // Keeps the moment_ frames in order of arrival, since the sockets may carry frames of
        // other kinds too.
        const auto momentFrames = [](const WsClient &c) {
            QStringList types;
            for (const Json &f : c.frames) {
                const QString type = qstr(f["type"].get<std::string>());
                if (type.startsWith(QLatin1String("moment_"))) types << type;
            }
            return types;
        };
        // Pushes arrive on their own time, so the test waits for the expected number on both
        // sockets before it compares the exact lists.
        QVERIFY(TestServer::waitUntil([&] { return momentFrames(ws).size() >= 3 && !momentFrames(bobWs).isEmpty(); }));
        // Two comment pushes although the received list holds one comment: carol's reply is pushed
        // to alice as moment_comment and to bob as moment_reply, while in the lists it appears
        // with bob alone. Alice's own comment and like add nothing.
        QCOMPARE(momentFrames(ws), (QStringList{"moment_comment", "moment_comment", "moment_like"}));
        QCOMPARE(momentFrames(bobWs), QStringList{"moment_reply"});
    }

    // The notifications page's own lists and the search, whose data is a list.
    void ownListsAndSearch() {
        // Private, so it is found by alice's search and missing from bob's, although both send the
        // same keyword.
        const QString a1 = post(alice.id, 4, QStringLiteral("私密 旅行"));
        const QString b1 = post(bob.id, 1, QStringLiteral("周末旅行"));
        const QString b2 = post(bob.id, 1, QStringLiteral("美食"));
        server->likeMoment(b2, alice.id);
        QCOMPARE(idsOf(asAlice->get(QStringLiteral("/moment/my/moments")).data()["list"]), QStringList{a1});
        // Lists what alice liked, by whomever it was posted, so bob's b2 appears here and not
        // among her own moments.
        QCOMPARE(idsOf(asAlice->get(QStringLiteral("/moment/my/likes")).data()["list"]), QStringList{b2});
        QCOMPARE(idsOf(asAlice->get(QStringLiteral("/moment/search?keyword=%E6%97%85%E8%A1%8C")).data()),
                 (QStringList{b1, a1}));
        QCOMPARE(idsOf(asBob->get(QStringLiteral("/moment/search?keyword=%E6%97%85%E8%A1%8C")).data()), QStringList{b1});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the .moc file generated for it has to be
// included at the end.
LIRUNE_TEST_MAIN(TestServerMomentsTest)
#include "test_server_moments_test.moc"
