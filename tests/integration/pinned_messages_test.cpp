// Pinned messages against the test backend: loads fold into one more run,
// pin, unpin and unpin-all, the two events and their precedence, late
// answers after disposal, and the family dropping a list without readers.
#include "core/services/api/auth_service.h"
#include "core/services/api/models/message.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "message_list_fixture.h"
#include "test_main.h"

#include <QSignalSpy>

using namespace lirune;
using namespace lirune::test;

class PinnedMessagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;
    QStringList msgIds;

    int pinnedRequests() { return r->server().requestCount(QStringLiteral("/message/pinned")); }
    std::shared_ptr<PinnedMessagesNotifier> makePinned() {
        return std::make_shared<PinnedMessagesNotifier>(r->chat, r->chats, r->ws, r->alice.uuid);
    }
    void pinOnServer(const QString &id) { QCOMPARE(await(r->chats->pinMessage(r->chat, id)).code, 0); }
    Json unpinnedFrame() {
        Json f = Json::object();
        f["type"] = "message_unpinned";
        f["chat_id"] = toStd(r->chat);
        return f;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start());
        msgIds.clear();
        for (const Json &m : r->addFromBob(3)) msgIds << fromStd(m["msg_id"].get<std::string>());
    }
    void cleanup() { r.reset(); }

    // Three loads while one runs end with that run and cause exactly one more
    // request, after it. isPinned answers from the loaded list only.
    void loadsCoalesce() {
        pinOnServer(msgIds[0]);
        r->server().delayNext("GET", QStringLiteral("/message/pinned"), 300);
        auto pinned = makePinned();
        QVERIFY(!pinned->isPinned(msgIds[0]));
        const auto a = startTask(pinned->load());
        const auto b = startTask(pinned->load());
        const auto c = startTask(pinned->load());
        QVERIFY(TestServer::waitUntil([&] { return *a && *b && *c; }));
        QVERIFY(pinned->isPinned(msgIds[0]));
        QVERIFY(TestServer::waitUntil([&] { return pinnedRequests() == 2; }));
        r->settle(100);
        QCOMPARE(pinnedRequests(), 2);
        QCOMPARE(r->server().requests(QStringLiteral("/message/pinned"))[1].index >
                     r->server().requests(QStringLiteral("/message/pinned"))[0].index,
                 true);
        QCOMPARE(r->server().requests(QStringLiteral("/message/pinned"))[0].queryValue(QStringLiteral("chat_id")), r->chat);
    }

    // Pin reloads the list (the server's order, newest pin first); unpin and
    // unpin-all change it locally once the server agreed.
    void pinUnpinAndUnpinAll() {
        auto pinned = makePinned();
        QVERIFY(TestServer::waitUntil([&] { return pinnedRequests() == 1; }));
        QVERIFY(await(pinned->pin(msgIds[0])));
        QVERIFY(await(pinned->pin(msgIds[2])));
        // A pin made while the load its event started runs waits only for that
        // load, which may have been answered before the pin was stored: the
        // reload it asked for follows.
        QVERIFY(TestServer::waitUntil([&] { return pinned->state().size() == 2; }));
        QCOMPARE(itemIds(pinned->state()), (QStringList{msgIds[2], msgIds[0]}));
        QCOMPARE(pinned->state().first().senderName, QStringLiteral("Bob"));
        QVERIFY(!pinned->state().first().isMine);
        QVERIFY(!await(pinned->pin(QStringLiteral("no-such-message"))));

        QVERIFY(await(pinned->unpin(msgIds[2])));
        QCOMPARE(itemIds(pinned->state()), QStringList{msgIds[0]});
        QVERIFY(!await(pinned->unpin(msgIds[2]))); // the server: not pinned
        r->server().failNext("POST", QStringLiteral("/message/unpin"), 200,
                             QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":null}"));
        QVERIFY(await(pinned->unpin(QStringLiteral("not-in-list"))));
        QCOMPARE(itemIds(pinned->state()), QStringList{msgIds[0]});
        QVERIFY(await(pinned->unpinAll()));
        QVERIFY(pinned->state().isEmpty());
    }

    // "message_unpinned": all beats msg_id; a msg_id removes; neither reloads;
    // another chat (or a chat id that is a number) and a msg_id of the wrong
    // kind change nothing.
    void unpinnedEvent_data() {
        QTest::addColumn<QString>("extra"); // keys merged into the frame
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("extraLoads");
        QTest::newRow("all wins over msg_id") << R"({"all":true,"msg_id":"{0}"})" << 0 << 0;
        QTest::newRow("msg_id") << R"({"all":false,"msg_id":"{0}"})" << 1 << 0;
        QTest::newRow("neither: reload") << R"({})" << 2 << 1;
        QTest::newRow("empty msg_id: reload") << R"({"msg_id":""})" << 2 << 1;
        QTest::newRow("all not a boolean") << R"({"all":1,"msg_id":"{0}"})" << 1 << 0;
        QTest::newRow("msg_id of the wrong kind") << R"({"all":true,"msg_id":5})" << 2 << 0;
        QTest::newRow("numeric chat id") << R"({"chat_id":7,"all":true})" << 2 << 0;
        QTest::newRow("another chat") << R"({"chat_id":"other","all":true})" << 2 << 0;
    }
    void unpinnedEvent() {
        QFETCH(QString, extra);
        QFETCH(int, left);
        QFETCH(int, extraLoads);
        pinOnServer(msgIds[0]);
        pinOnServer(msgIds[1]);
        auto pinned = makePinned();
        const auto events = r->countFrames(QStringLiteral("message_unpinned"));
        QVERIFY(TestServer::waitUntil([&] { return pinned->state().size() == 2; }));
        r->settle();
        const int loads = pinnedRequests();
        Json frame = unpinnedFrame();
        const Json keys = *parseJson(extra.replace(QLatin1String("{0}"), msgIds[0]));
        for (auto &[k, v] : keys.items()) frame[k] = v;
        r->server().push(r->alice.id, frame);
        QVERIFY(TestServer::waitUntil([&] { return *events == 1; }));
        if (extraLoads) QVERIFY(TestServer::waitUntil([&] { return pinnedRequests() == loads + extraLoads; }));
        r->settle();
        QCOMPARE(pinnedRequests(), loads + extraLoads);
        QCOMPARE(int(pinned->state().size()), left);
    }

    // "message_pinned" of this chat reloads; a load answered after the list
    // was disposed publishes nothing.
    void pinnedEventAndDisposal() {
        auto pinned = makePinned();
        const auto events = r->countFrames(QStringLiteral("message_pinned"));
        QVERIFY(TestServer::waitUntil([&] { return pinnedRequests() == 1; }));
        r->settle();
        auto bobClient = std::make_shared<ApiClient>();
        bobClient->setToken(r->server().issueToken(r->bob.id));
        ChatService bobChats(bobClient);
        QCOMPARE(await(bobChats.pinMessage(r->chat, msgIds[1])).code, 0);
        QVERIFY(TestServer::waitUntil([&] { return *events == 1; }));
        QVERIFY(TestServer::waitUntil([&] { return pinned->isPinned(msgIds[1]); }));
        QCOMPARE(pinnedRequests(), 2);

        r->server().delayNext("GET", QStringLiteral("/message/pinned"), 200);
        auto late = makePinned();
        QSignalSpy spy(late.get(), &PinnedMessagesNotifier::stateChanged);
        late->dispose();
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/pinned"), 3));
        r->settle(400);
        QCOMPARE(spy.count(), 0);
        QVERIFY(late->state().isEmpty());
        bobClient->dispose();
    }

    // The family drops a chat's list as soon as its last reader leaves.
    void familyWithoutKeepAlive() {
        AppContainer container(*r->sched);
        container.override(apiClientProvider, r->client);
        container.override(chatServiceProvider, r->chats);
        container.override(webSocketServiceProvider, r->ws);
        container.override(authServiceProvider, makeQObject<AuthService>(r->client, container));
        pinOnServer(msgIds[0]);
        auto ref = container.watch(pinnedMessagesProvider, r->chat);
        PinnedMessagesNotifier *first = ref.get();
        // Loaded (an identical GET still in flight would be shared by the next list).
        QVERIFY(TestServer::waitUntil([&] { return first->state().size() == 1; }));
        ref.reset();
        r->sched->flush();
        QVERIFY(first->isDisposed());
        auto again = container.watch(pinnedMessagesProvider, r->chat);
        QVERIFY(again.get() != first);
        QVERIFY(TestServer::waitUntil([&] { return pinnedRequests() == 2; }));
    }
};

LIRUNE_TEST_MAIN(PinnedMessagesTest)
#include "pinned_messages_test.moc"
