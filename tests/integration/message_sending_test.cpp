// Sending texts and changing messages against the test backend: the echo of
// an own send before and after the answer, the identity swap in place, quote
// re-pointing, edits and reactions in memory only, recalls and read marks stored.
#include "core/services/api/models/message.h"
#include "message_list_fixture.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;

class MessageSendingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;

    int sends() { return r->server().requestCount(QStringLiteral("/message/send")); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start());
    }
    void cleanup() { r.reset(); }

    // The server's echo of an own text arrives before or after the send's
    // answer: either way one item with the server's identity, and one record
    // under the server's id.
    void echoBeforeOrAfterAnswer_data() {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("echo before the answer") << true;
        QTest::newRow("echo after the answer") << false;
    }
    void echoBeforeOrAfterAnswer() {
        QFETCH(bool, echoFirst);
        auto list = r->makeList();
        r->watchPushes();
        if (echoFirst) r->server().delayNext("POST", QStringLiteral("/message/send"), 300);
        else r->server().holdPushes(r->alice.id);

        const auto done = startTask(list->sendTextMessage(QStringLiteral("hello")));
        QCOMPARE(list->state().size(), 1);
        const QString localId = list->state().first().id;
        QCOMPARE(list->state().first().status, MessageStatus::sending);
        QCOMPARE(localId.size(), 36);

        if (echoFirst) {
            QVERIFY(r->waitPushes(1));
            QVERIFY(!*done);
            QCOMPARE(itemIds(list->state()), QStringList{localId}); // the echo is stored, not added
            QVERIFY(TestServer::waitUntil([&] { return *done; }));
        } else {
            QVERIFY(TestServer::waitUntil([&] { return *done; }));
            QCOMPARE(list->state().first().status, MessageStatus::sent);
            r->server().releasePushes(r->alice.id);
            QVERIFY(r->waitPushes(1));
        }
        const QString serverId = fromStd(r->newMessageFrames.first()["message"]["msg_id"].get<std::string>());
        QCOMPARE(list->state().size(), 1);
        const MessageItem &m = list->state().first();
        QCOMPARE(m.id, serverId);
        QCOMPARE(m.clientMsgId, std::optional<QString>(localId));
        QCOMPARE(m.status, MessageStatus::sent);
        QCOMPARE(m.seq, qint64(1));
        QCOMPARE(m.content, QStringLiteral("hello"));
        r->settle();
        const QList<MessageModel> stored = r->stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, serverId);
        QCOMPARE(stored.first().seq, qint64(1));
        QCOMPARE(r->server().lastRequest(QStringLiteral("/message/send"))->body,
                 QByteArray("{\"chat_id\":\"") + r->chat.toUtf8()
                     + "\",\"type\":1,\"content\":{\"text\":\"hello\"},\"client_msg_id\":\"" + localId.toUtf8() + "\"}");
    }

    // The swap keeps the item where it stands, even when a newer message came
    // in meanwhile; a copy of the message already in the list is folded in.
    void identitySwapKeepsPlace() {
        r->addFromBob(2);
        auto list = r->makeList();
        r->watchPushes();
        await(list->loadMessages());
        r->server().delayNext("POST", QStringLiteral("/message/send"), 300);
        const auto done = startTask(list->sendTextMessage(QStringLiteral("mine")));
        const QString localId = list->state().first().id;
        QVERIFY(r->waitPushes(1)); // the echo of the send (seq 3)
        r->server().addMessage(r->chat, r->bob.id, QStringLiteral("newer"), true); // seq 4
        QVERIFY(r->waitPushes(2));
        QCOMPARE(list->state().size(), 4);
        QCOMPARE(list->state()[0].id, localId);
        QCOMPARE(list->state()[1].seq, qint64(4));
        QVERIFY(TestServer::waitUntil([&] { return *done; }));
        QCOMPARE(list->state().size(), 4);
        QCOMPARE(list->state()[0].seq, qint64(3)); // still first, not re-sorted
        QCOMPARE(list->state()[0].clientMsgId, std::optional<QString>(localId));
        QCOMPARE(list->state()[1].seq, qint64(4));
    }

    // A reply to a text still being sent is re-pointed to its server id, in
    // the list and in the store; the reply carries "sender_id" "".
    void quoteOfPendingTextIsRepointed() {
        auto list = r->makeList();
        r->server().delayNext("POST", QStringLiteral("/message/send"), 300);
        const auto first = startTask(list->sendTextMessage(QStringLiteral("question")));
        const QString localId = list->state().first().id;
        const auto quote = makeQuotedReply(localId, QStringLiteral("我"), QStringLiteral("question"));
        await(list->sendTextMessage(QStringLiteral("answer"), quote));
        testserver::LoggedRequest reply;
        for (const auto &req : r->server().requests(QStringLiteral("/message/send")))
            if (req.body.contains("reply_to")) reply = req;
        QCOMPARE(reply.bodyKeys(), (QStringList{"chat_id", "type", "content", "client_msg_id", "reply_to"}));
        QCOMPARE(QByteArray(reply.body).mid(reply.body.indexOf("\"reply_to\"")),
                 "\"reply_to\":{\"msg_id\":\"" + localId.toUtf8() + "\",\"sender_id\":\"\",\"sender_name\":\"我\","
                                                                  "\"content\":\"question\"}}");
        QVERIFY(TestServer::waitUntil([&] { return *first; }));
        const QString serverId = list->state().last().id;
        QVERIFY(serverId != localId);
        const MessageItem answer = list->state().first(); // a copy: the state changes while the store settles
        QCOMPARE(answer.replyTo->msgId, serverId);
        QCOMPARE(answer.replyTo->senderName, QStringLiteral("我"));
        r->settle();
        QVERIFY(TestServer::waitUntil([&] {
            const auto rec = r->storedById(answer.id);
            return rec && rec->replyToId == std::optional<QString>(serverId);
        }));
    }

    // Edits and reactions change the list only; recalls and read receipts
    // are stored too. The user's own and pushed changes alike.
    void changesInMemoryAndStored() {
        r->addFromBob(1);
        auto list = r->makeList();
        const auto edited = r->countFrames(QStringLiteral("message_edited"));
        const auto reactions = r->countFrames(QStringLiteral("reaction"));
        const auto revoked = r->countFrames(QStringLiteral("message_revoked"));
        const auto receipts = r->countFrames(QStringLiteral("read_receipt"));
        await(list->loadMessages());
        await(list->sendTextMessage(QStringLiteral("mine")));
        r->sched->advance(300);
        r->settle();
        const QString bobMsg = list->state().last().id;
        const QString myMsg = list->state().first().id;
        QCOMPARE(list->state().first().seq, qint64(2));

        // Own edit.
        QVERIFY(await(list->editMessage(myMsg, QStringLiteral("mine, edited"))));
        QVERIFY(TestServer::waitUntil([&] { return *edited == 1; }));
        QCOMPARE(list->state().first().content, QStringLiteral("mine, edited"));
        QVERIFY(list->state().first().isEdited);
        QCOMPARE(list->state().first().editedAt, std::optional<Timestamp>(r->sched->now()));
        // Bob's edit arrives as a push.
        auto bobClient = std::make_shared<ApiClient>();
        bobClient->setToken(r->server().issueToken(r->bob.id));
        ChatService bobChats(bobClient);
        QCOMPARE(await(bobChats.editMessage(r->chat, bobMsg, QStringLiteral("bob, edited"))).code, 0);
        QVERIFY(TestServer::waitUntil([&] { return *edited == 2; }));
        QCOMPARE(list->state().last().content, QStringLiteral("bob, edited"));

        // Reactions: one per user and emoji; the server's pushes of them change nothing more.
        QVERIFY(await(list->addReaction(bobMsg, QStringLiteral("👍"), QStringLiteral("Alice"))));
        QVERIFY(await(list->addReaction(bobMsg, QStringLiteral("👍"), QStringLiteral("Alice"))));
        QCOMPARE(await(bobChats.addReaction(r->chat, bobMsg, QStringLiteral("👍"))).code, 0);
        QVERIFY(TestServer::waitUntil([&] { return *reactions == 2; }));
        QCOMPARE(list->state().last().reactionList().size(), 2);
        QVERIFY(await(list->removeReaction(bobMsg, QStringLiteral("👍"))));
        QCOMPARE(list->state().last().reactionList().size(), 1);
        QCOMPARE(list->state().last().reactionList().first().userId, r->bob.uuid);
        QVERIFY(!await(list->editMessage(bobMsg, QStringLiteral("not mine")))); // refused: unchanged
        QCOMPARE(list->state().last().content, QStringLiteral("bob, edited"));

        r->settle();
        QCOMPARE(r->storedById(myMsg)->content, QStringLiteral("mine"));
        QVERIFY(!r->storedById(myMsg)->editedAt);
        QCOMPARE(r->storedById(bobMsg)->content, QStringLiteral("b0"));
        QVERIFY(!r->storedById(bobMsg)->reactions);

        // Read receipts from bob mark alice's messages up to the seq, stored;
        // alice's own read mark is ignored.
        Json own = Json::object();
        own["type"] = "read_receipt";
        own["chat_id"] = toStd(r->chat);
        own["user_id"] = toStd(r->alice.uuid);
        own["msg_seq"] = 2;
        r->server().push(r->alice.id, own);
        QVERIFY(TestServer::waitUntil([&] { return *receipts == 1; }));
        QCOMPARE(list->state().first().status, MessageStatus::sent);
        QCOMPARE(await(bobChats.markAsRead(r->chat, 2)).code, 0);
        QVERIFY(TestServer::waitUntil([&] { return *receipts == 2; }));
        QCOMPARE(list->state().first().status, MessageStatus::read);
        QVERIFY(list->state().first().isRead);
        r->settle();
        QCOMPARE(r->storedById(myMsg)->status, MsgStatus::read);

        // Recalls: own and pushed, stored; a second recall changes nothing.
        QVERIFY(await(list->revokeMessage(myMsg)));
        QVERIFY(list->state().first().isDeleted);
        QVERIFY(await(list->revokeMessage(myMsg)));
        QCOMPARE(await(bobChats.revokeMessage(r->chat, bobMsg)).code, 0);
        QVERIFY(TestServer::waitUntil([&] { return *revoked == 2; }));
        QVERIFY(list->state().last().isDeleted);
        r->settle();
        QVERIFY(r->storedById(myMsg)->isDeleted);
        QVERIFY(r->storedById(bobMsg)->isDeleted);
        QCOMPARE(list->state().size(), 2);

        // A forward leaves this list alone.
        const QString other = r->server().createGroup(r->alice.id, {r->bob.id}, QStringLiteral("g"));
        const auto before = list->state();
        QVERIFY(!await(list->forwardMessage(bobMsg, other))); // recalled: refused
        r->addFromBob(1, true);
        QVERIFY(TestServer::waitUntil([&] { return list->state().size() == 3; }));
        QVERIFY(await(list->forwardMessage(list->state().first().id, other)));
        QCOMPARE(list->state().size(), 3);
        bobClient->dispose();
    }
};

LIRUNE_TEST_MAIN(MessageSendingTest)
#include "message_sending_test.moc"
