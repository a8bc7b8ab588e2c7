// Pushes to an open message list against the test backend: new messages of
// others and of the user, read receipts, the catch-up after a reconnect (one
// request from the highest seq) and the wallet bubble refresh.
#include "core/services/api/models/message.h"
#include "features/wallet/widgets/wallet_bubble_refresh_notifier.h"
#include "message_list_fixture.h"
#include "test_main.h"

#include <QSignalSpy>

using namespace lirune;
using namespace lirune::test;

class MessagePushesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;

    int reads() { return r->server().requestCount(QStringLiteral("/message/read")); }
    Json frameOf(const Json &message) {
        Json f = Json::object();
        f["type"] = "new_message";
        f["chat_id"] = toStd(r->chat);
        f["message"] = message;
        return f;
    }
    bool reconnect() {
        await(r->ws->disconnect());
        return r->connectWs();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start());
    }
    void cleanup() { r.reset(); }

    // Another user's text is stored, added by its seq and, while the chat is
    // on screen, reported read once, even when delivered twice.
    void messageOfAnotherUser() {
        r->addFromBob(2);
        auto list = r->makeList();
        r->watchPushes();
        await(list->loadMessages());
        list->setActive(true);
        const Json m = r->server().addMessage(r->chat, r->bob.id, QStringLiteral("hi"), true);
        QVERIFY(r->waitPushes(1));
        QCOMPARE(list->state().size(), 3);
        QCOMPARE(list->state().first().seq, qint64(3));
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/read"), 1));
        QCOMPARE(r->server().lastRequest(QStringLiteral("/message/read"))->body,
                 QByteArray("{\"chat_id\":\"") + r->chat.toUtf8() + "\",\"msg_seq\":3}");
        r->server().push(r->alice.id, frameOf(m));
        QVERIFY(r->waitPushes(2));
        r->settle();
        QCOMPARE(list->state().size(), 3);
        QCOMPARE(reads(), 1);
        QVERIFY(r->storedById(fromStd(m["msg_id"].get<std::string>())));

        list->setActive(false);
        r->server().addMessage(r->chat, r->bob.id, QStringLiteral("unseen"), true);
        QVERIFY(r->waitPushes(3));
        r->settle();
        QCOMPARE(reads(), 1);
        QCOMPARE(list->state().size(), 4);
    }

    // The user's own text from elsewhere is stored but not shown; the user's
    // own call record and system notice are shown. Other chats are ignored.
    void ownMessagesAndOtherChats() {
        auto list = r->makeList();
        r->watchPushes();
        const Json own = r->server().addMessage(r->chat, r->alice.id, QStringLiteral("from my phone"), true);
        QVERIFY(r->waitPushes(1));
        QVERIFY(list->state().isEmpty());
        r->settle();
        QVERIFY(r->storedById(fromStd(own["msg_id"].get<std::string>())));

        Json call = Json::object();
        call["text"] = "通话时长 00:12";
        r->server().addMessage(r->chat, r->alice.id, 11, call, true);
        r->server().addMessage(r->chat, r->alice.id, 99, Json{{"text", "notice"}}, true);
        QVERIFY(r->waitPushes(3));
        QCOMPARE(list->state().size(), 2);
        QCOMPARE(list->state().first().type, MessageItemType::system);
        QCOMPARE(list->state().last().type, MessageItemType::call);
        QVERIFY(list->state().last().isMine);

        const QString group = r->server().createGroup(r->bob.id, {r->alice.id}, QStringLiteral("g"));
        r->server().addMessage(group, r->bob.id, QStringLiteral("elsewhere"), true);
        QVERIFY(r->waitPushes(4));
        QCOMPARE(list->state().size(), 2);
    }

    // Read receipts: an integer or decimal text seq from another user marks
    // the user's confirmed messages up to it; anything else changes nothing.
    void readReceipts_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("seq"); // JSON
        QTest::addColumn<int>("readCount");
        QTest::newRow("integer") << "bob" << "2" << 2;
        QTest::newRow("decimal text") << "bob" << "\"1\"" << 1;
        QTest::newRow("not a number") << "bob" << "\"abc\"" << 0;
        QTest::newRow("fraction") << "bob" << "2.0" << 0;
        QTest::newRow("own receipt") << "alice" << "2" << 0;
    }
    void readReceipts() {
        QFETCH(QString, user);
        QFETCH(QString, seq);
        QFETCH(int, readCount);
        auto list = r->makeList();
        const auto receipts = r->countFrames(QStringLiteral("read"));
        await(list->sendTextMessage(QStringLiteral("one")));
        await(list->sendTextMessage(QStringLiteral("two")));
        r->server().holdPushes(r->alice.id); // no echo in between
        r->server().delayNext("POST", QStringLiteral("/message/send"), 10000);
        startTask(list->sendTextMessage(QStringLiteral("pending"))); // seq 0 until answered
        r->settle();
        Json frame = Json::object();
        frame["type"] = "read";
        frame["chat_id"] = toStd(r->chat);
        frame["user_id"] = toStd(user == QLatin1String("bob") ? r->bob.uuid : r->alice.uuid);
        frame["msg_seq"] = *parseJson(seq);
        r->server().releasePushes(r->alice.id);
        r->server().push(r->alice.id, frame);
        QVERIFY(TestServer::waitUntil([&] { return *receipts == 1; }));
        int read = 0;
        for (const MessageItem &m : list->state()) read += m.status == MessageStatus::read ? 1 : 0;
        QCOMPARE(read, readCount);
        QCOMPARE(list->state().first().status, MessageStatus::sending);
        r->settle();
        int storedRead = 0;
        for (const MessageModel &m : r->stored()) storedRead += m.status == MsgStatus::read ? 1 : 0;
        QCOMPARE(storedRead, readCount);
    }

    // After a reconnect the list asks once for everything after its highest
    // seq, adds what is new, stores it and reports the read; a reconnect
    // during the catch-up starts no second one.
    void catchUpAfterReconnect() {
        r->addFromBob(3);
        auto list = r->makeList();
        await(list->initialize());
        r->sched->advance(300);
        r->settle();
        // The read report of the first page has reached the server.
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/read"), 1));
        const int readsBefore = reads();
        await(r->ws->disconnect());
        r->addFromBob(3); // seq 4..6, missed
        r->server().delayNext("POST", QStringLiteral("/message/sync"), 300);
        QVERIFY(r->connectWs());
        QVERIFY(list->isSyncing());
        QVERIFY(reconnect()); // a second "reconnected" while the first catch-up runs
        QVERIFY(TestServer::waitUntil([&] { return !list->isSyncing(); }));
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/sync")), 1);
        QCOMPARE(r->server().lastRequest(QStringLiteral("/message/sync"))->body,
                 QByteArray("{\"chat_id\":\"") + r->chat.toUtf8() + "\",\"last_seq\":3}");
        QCOMPARE(list->state().size(), 6);
        QCOMPARE(list->state().first().seq, qint64(6));
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/read"), readsBefore + 1));
        QVERIFY(r->server().lastRequest(QStringLiteral("/message/read"))->body.endsWith("\"msg_seq\":6}"));
        r->settle();
        QCOMPARE(r->stored().size(), 6);
        QVERIFY(test::logContains(QStringLiteral("[Message] Delta sync: chatId=%1, lastSeq=3").arg(r->chat)));
        QVERIFY(test::logContains(QStringLiteral("[Message] Delta sync: got 3 new messages")));

        // Nothing new: one more request, nothing stored or reported.
        QVERIFY(reconnect());
        QVERIFY(TestServer::waitUntil([&] { return r->server().requestCount(QStringLiteral("/message/sync")) == 2; }));
        QVERIFY(TestServer::waitUntil([&] { return !list->isSyncing(); }));
        r->settle();
        QCOMPARE(list->state().size(), 6);
        QCOMPARE(reads(), readsBefore + 1);
    }

    // A list without any seq loads the newest page instead.
    void catchUpWithoutSeqLoadsFirstPage() {
        auto list = r->makeList();
        r->addFromBob(2);
        QVERIFY(reconnect());
        QVERIFY(TestServer::waitUntil([&] { return list->state().size() == 2; }));
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/sync")), 0);
        QVERIFY(test::logContains(QStringLiteral("[Message] Delta sync: no seq yet, fallback to full load")));
    }

    // Wallet system notices make the live wallet bubbles fetch their status again.
    void walletRefresh_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("red packet claimed") << R"({"type":"red_packet_claimed","claimer_name":"Bob"})" << true;
        QTest::newRow("transfer kind") << R"({"type":"transfer_accepted","receiver_name":"Bob"})" << true;
        QTest::newRow("phrase in text") << "Bob 已收款" << true;
        QTest::newRow("phrase inside JSON text") << R"({"type":"other","text":"转账已过期"})" << true;
        QTest::newRow("plain notice") << "Bob joined the group" << false;
        QTest::newRow("other kind") << R"({"type":"member_joined","text":"hello"})" << false;
    }
    void walletRefresh() {
        QFETCH(QString, text);
        QFETCH(bool, refresh);
        auto list = r->makeList();
        r->watchPushes();
        QSignalSpy spy(&WalletBubbleRefreshNotifier::_instance(), &WalletBubbleRefreshNotifier::refreshRequested);
        r->server().addMessage(r->chat, r->bob.id, 99, Json{{"text", toStd(text)}}, true);
        QVERIFY(r->waitPushes(1));
        QCOMPARE(spy.count(), refresh ? 1 : 0);
    }
};

LIRUNE_TEST_MAIN(MessagePushesTest)
#include "message_pushes_test.moc"
