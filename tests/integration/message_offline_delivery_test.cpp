// Texts that did not get through are delivered later by the offline queue,
// through the chat service of a running container signed in as alice: a
// failed send is retried with its own client_msg_id and the item turns sent;
// an offline send waits for the network; a refused one turns failed.
#include "core/services/api/auth_service.h"
#include "core/services/offline_delivery.h"
#include "features/chat/providers/message_provider.h"
#include "message_list_fixture.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;
using platform::ConnectivityKind;

class MessageOfflineDeliveryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;
    std::unique_ptr<AppContainer> app;
    FamilyRef<MessageListNotifier> list;

    OfflineMessageQueue &queue() { return OfflineMessageQueue::instance(); }
    QList<QByteArray> clientIdsSent() {
        QList<QByteArray> out;
        for (const auto &req : r->server().requests(QStringLiteral("/message/send"))) {
            const auto body = parseJson(req.body);
            out.append(QByteArray::fromStdString((*body)["client_msg_id"].get<std::string>()));
        }
        return out;
    }
    void setNetwork(ConnectivityKind kind) { r->be.platform->connectivity->set({kind}); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openLocalDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start(false));
        await(queue().initialize());
        app = std::make_unique<AppContainer>(*r->sched);
        AppContainer::setCurrent(app.get());
        auto auth = app->read(authServiceProvider);
        await(auth->waitForRestore());
        const auto login = await(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"),
                                             QStringLiteral("device-1"), QStringLiteral("host")));
        QCOMPARE(login.code, 0);
        // The WebSocket follows the sign-in; its connect drains the (empty) queue.
        QVERIFY(TestServer::waitUntil([&] {
            return app->read(webSocketServiceProvider)->state() == WSConnectionState::connected;
        }));
        list = app->watch(messageListProvider, r->chat);
        r->settle();
    }
    void cleanup() {
        list.reset();
        AppContainer::setCurrent(nullptr);
        app.reset();
        r.reset();
    }

    // The send fails twice (the send and the queue's first try), stays
    // failed, and goes out when the network comes back: the same
    // client_msg_id each time, then the item takes the server's identity
    // and the store follows.
    void failedTextIsDeliveredLater() {
        QVERIFY(app->peek(offlineDeliveryProvider)); // built with the chat service
        r->server().failNext("POST", QStringLiteral("/message/send"), 503, std::nullopt, 2);
        await(list->sendTextMessage(QStringLiteral("later")));
        QVERIFY(TestServer::waitUntil([&] { return r->server().requestCount(QStringLiteral("/message/send")) == 2; }));
        r->settle();
        const QString localId = list->state().first().id;
        QCOMPARE(list->state().first().status, MessageStatus::failed);
        QCOMPARE(queue().entries().size(), 1);
        QCOMPARE(queue().entries().first().retryCount, qint64(1));
        QCOMPARE(queue().entries().first().ownerId, r->alice.uuid);

        setNetwork(ConnectivityKind::none);
        setNetwork(ConnectivityKind::wifi);
        QVERIFY(TestServer::waitUntil([&] { return list->state().first().status == MessageStatus::sent; }));
        QCOMPARE(clientIdsSent(), QList<QByteArray>(3, localId.toUtf8()));
        QVERIFY(queue().entries().isEmpty());
        // A copy: the reconnect's reload replaces the list's state meanwhile.
        const MessageItem m = list->state().first();
        QVERIFY(m.id != localId);
        QCOMPARE(m.clientMsgId, std::optional<QString>(localId));
        QCOMPARE(m.seq, qint64(1));
        r->settle();
        QVERIFY(TestServer::waitUntil([&] { return r->stored().size() == 1 && r->stored().first().id == m.id; }));
        QCOMPARE(r->stored().first().status, MsgStatus::sent);
        QCOMPARE(list->state().size(), 1);
    }

    // Offline: no request, the item stays sending; the network's return
    // sends it and the item turns sent. Another account's entry is never sent.
    void offlineTextWaitsForTheNetwork() {
        OfflineMessage foreign;
        foreign.id = QStringLiteral("foreign-1");
        foreign.chatId = r->chat;
        foreign.content = QStringLiteral("not alice's");
        foreign.ownerId = QStringLiteral("someone-else");
        setNetwork(ConnectivityKind::none);
        await(queue().enqueue(foreign));
        await(list->sendTextMessage(QStringLiteral("offline")));
        QCOMPARE(list->state().first().status, MessageStatus::sending);
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/send")), 0);
        QVERIFY(test::logContains(QStringLiteral("[Message] Offline, queued text message: ") + list->state().first().id));
        setNetwork(ConnectivityKind::ethernet);
        QVERIFY(TestServer::waitUntil([&] { return list->state().first().status == MessageStatus::sent; }));
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/send")), 1);
        QCOMPARE(queue().entries().size(), 1);
        QCOMPARE(queue().entries().first().id, QStringLiteral("foreign-1"));
    }

    // A refusal (4xx) takes the entry out of the queue and leaves the item
    // failed, in the list and in the store.
    void refusedTextTurnsFailed() {
        setNetwork(ConnectivityKind::none);
        await(list->sendTextMessage(QStringLiteral("refused")));
        const QString localId = list->state().first().id;
        r->server().failNext("POST", QStringLiteral("/message/send"), 403);
        setNetwork(ConnectivityKind::wifi);
        // A reload after the reconnect may show the stored record as failed
        // before the queue has its answer: wait for the queue's outcome.
        QVERIFY(TestServer::waitUntil([&] { return queue().entries().isEmpty(); }));
        QCOMPARE(list->state().first().status, MessageStatus::failed);
        r->settle();
        QCOMPARE(r->storedById(localId)->status, MsgStatus::failed);
    }
};

LIRUNE_TEST_MAIN(MessageOfflineDeliveryTest)
#include "message_offline_delivery_test.moc"
