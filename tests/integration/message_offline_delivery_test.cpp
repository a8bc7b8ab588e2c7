// Texts that did not get through are delivered later by the offline queue,
// through the chat service of a running container signed in as alice: a
// failed send is retried with its own client_msg_id and the item turns sent;
// an offline send waits for the network; a refused one turns failed; a send
// still waiting for its answer is already kept on disk.
#include "core/services/api/auth_service.h"
#include "core/services/offline_delivery.h"
#include "core/services/storage/preferences.h"
#include "features/chat/providers/message_provider.h"
#include "message_list_fixture.h"
#include "server/domain.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;
using platform::ConnectivityKind;

class MessageOfflineDeliveryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;
    SignedInApp session;
    std::unique_ptr<AppContainer> &app = session.app;
    FamilyRef<MessageListNotifier> &list = session.list;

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
    // The ids of the queue as a process started now would read it from disk.
    QStringList queuedOnDisk() {
        const Preferences onDisk(Preferences::instance().filePath());
        QStringList ids;
        for (const QString &text : onDisk.getStringList(QString::fromLatin1(OfflineMessageQueue::kStorageKey)).value_or(QStringList())) {
            const auto entry = parseJson(text);
            if (entry && entry->is_object()) ids << fromStd((*entry)["id"].get<std::string>());
        }
        return ids;
    }
    // The queue's first entry has had `tries` failed tries.
    bool queueTriedFirst(qint64 tries) {
        return !queue().entries().isEmpty() && queue().entries().first().retryCount == tries;
    }
    // The queue's one entry has had `tries` failed tries, answers included.
    bool queueTried(qint64 tries) {
        return queue().entries().size() == 1 && queue().entries().first().retryCount == tries;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start(false));
        QVERIFY2(session.start(*r), qPrintable(session.failed));
    }
    void cleanup() {
        session.stop();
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
        // The server seeing the queue's try is not the end of it: wait until
        // its answer has come back and the queue has counted the try.
        QVERIFY(TestServer::waitUntil([&] { return queueTried(1); }));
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

    // A queued answer goes out with its quote, whether it was queued offline
    // or after a failed send, and reaches the server with it.
    void queuedReplyKeepsItsQuote_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("queued offline") << true;
        QTest::newRow("queued after a failed send") << false;
    }
    void queuedReplyKeepsItsQuote() {
        QFETCH(bool, offline);
        const Json question = r->server().addMessage(r->chat, r->bob.id, QStringLiteral("the question"));
        const QString questionId = fromStd(question["msg_id"].get<std::string>());
        if (offline) setNetwork(ConnectivityKind::none);
        else r->server().failNext("POST", QStringLiteral("/message/send"), 503, std::nullopt, 2);
        await(list->sendTextMessage(QStringLiteral("the answer"),
                                    makeQuotedReply(questionId, QStringLiteral("Brian"), QStringLiteral("the question"))));
        QVERIFY(TestServer::waitUntil([&] { return queue().entries().size() == 1; }));
        QVERIFY(queue().entries().first().replyTo);
        QCOMPARE(queue().entries().first().replyTo->msgId, questionId);
        if (!offline) QVERIFY(TestServer::waitUntil([&] { return queueTried(1); }));
        setNetwork(ConnectivityKind::none);
        setNetwork(ConnectivityKind::wifi);
        QVERIFY(TestServer::waitUntil([&] { return queue().entries().isEmpty(); }));
        const auto last = r->server().lastRequest(QStringLiteral("/message/send"));
        QVERIFY(last);
        const auto body = parseJson(last->body);
        QVERIFY(body && body->contains("reply_to"));
        QCOMPARE(fromStd((*body)["reply_to"]["msg_id"].get<std::string>()), questionId);
        QCOMPARE(fromStd((*body)["reply_to"]["content"].get<std::string>()), QStringLiteral("the question"));
        // The server keeps one answer, quoting the question.
        int answers = 0;
        for (const auto &m : r->server().store().chat(r->chat)->messages) {
            if (!m.content.contains("text") || m.content["text"] != "the answer") continue;
            ++answers;
            QVERIFY(m.replyTo);
            QCOMPARE(fromStd((*m.replyTo)["msg_id"].get<std::string>()), questionId);
        }
        QCOMPARE(answers, 1);
    }

    // A text whose send and first queue try both failed is kept, with the
    // network and the socket steady all along: no network change or
    // reconnect comes to send it. It goes out once, under its own
    // client_msg_id, after a later send gets through, or on the retry timer
    // when the server had been reached before.
    void keptTextGoesOutWithoutAReconnect_data() {
        QTest::addColumn<bool>("laterSend");
        QTest::newRow("after a later send") << true;
        QTest::newRow("on the retry timer") << false;
    }
    void keptTextGoesOutWithoutAReconnect() {
        QFETCH(bool, laterSend);
        await(list->sendTextMessage(QStringLiteral("before")));
        QVERIFY(TestServer::waitUntil([&] { return list->state().first().status == MessageStatus::sent; }));
        r->server().failNext("POST", QStringLiteral("/message/send"), 503, std::nullopt, 2);
        await(list->sendTextMessage(QStringLiteral("kept")));
        QVERIFY(TestServer::waitUntil([&] { return queueTried(1); }));
        const QString keptId = queue().entries().first().id;
        r->settle();
        QCOMPARE(findItem(list->state(), keptId)->status, MessageStatus::failed);

        if (laterSend) await(list->sendTextMessage(QStringLiteral("after")));
        else r->sched->advance(OfflineMessageQueue::kRetryDelayMs);
        QVERIFY(TestServer::waitUntil([&] {
            const auto at = std::find_if(list->state().begin(), list->state().end(),
                                         [&](const MessageItem &m) { return m.clientMsgId == keptId; });
            return queue().entries().isEmpty() && at != list->state().end() && at->status == MessageStatus::sent;
        }, 10000));
        QStringList texts;
        for (const auto &m : r->server().store().chat(r->chat)->messages)
            if (m.content.contains("text")) texts << fromStd(m.content["text"].get<std::string>());
        QCOMPARE(texts, laterSend ? QStringList({QStringLiteral("before"), QStringLiteral("after"), QStringLiteral("kept")})
                                  : QStringList({QStringLiteral("before"), QStringLiteral("kept")}));
        QCOMPARE(clientIdsSent().count(keptId.toUtf8()), 3);
    }

    // A flaky network: every third send request breaks off, half of them
    // before the server saw it, half after it stored the message. Sends go
    // two at a time, 100 in all: each arrives once, in its chat, and every
    // item ends sent under the server's id.
    void flakyNetworkDeliversEachOnce() {
        int seen = 0;
        const auto conn = QObject::connect(&r->server(), &TestServer::requestReceived, [&](const QString &path) {
            if (path != testserver::fullPath(QStringLiteral("/message/send"))) return;
            ++seen;
            if (seen % 3 != 2) return; // the next one breaks
            if ((seen / 3) % 2 == 0) r->server().dropNext("POST", QStringLiteral("/message/send"));
            else r->server().dropAnswerNext("POST", QStringLiteral("/message/send"));
        });
        QStringList typed;
        for (int i = 0; i < 100; i += 2) {
            typed << QStringLiteral("flaky %1").arg(i) << QStringLiteral("flaky %1").arg(i + 1);
            auto first = list->sendTextMessage(typed.at(i));
            auto second = list->sendTextMessage(typed.at(i + 1));
            await(std::move(first));
            await(std::move(second));
        }
        const auto delivered = [&] {
            return std::all_of(typed.begin(), typed.end(), [&](const QString &t) {
                return std::any_of(list->state().begin(), list->state().end(), [&](const MessageItem &m) {
                    return m.content == t && m.status == MessageStatus::sent;
                });
            });
        };
        QVERIFY(TestServer::waitUntil([&] { return delivered() && queue().entries().isEmpty(); }, 60000));
        QObject::disconnect(conn);
        QVERIFY(seen > 100); // breaks happened and were made good
        QMap<QString, int> copies;
        for (const auto &m : r->server().store().chat(r->chat)->messages)
            if (m.content.contains("text")) copies[fromStd(m.content["text"].get<std::string>())] += 1;
        int lost = 0, duplicated = 0;
        for (const QString &t : typed) {
            if (copies.value(t) == 0) ++lost;
            duplicated += std::max(0, copies.value(t) - 1);
        }
        qInfo().noquote() << QStringLiteral("figure flaky_sent %1 messages").arg(typed.size());
        qInfo().noquote() << QStringLiteral("figure flaky_delivered %1 messages").arg(typed.size() - lost);
        qInfo().noquote() << QStringLiteral("figure flaky_duplicated %1 messages").arg(duplicated);
        qInfo().noquote() << QStringLiteral("figure flaky_lost %1 messages").arg(lost);
        QCOMPARE(lost, 0);
        QCOMPARE(duplicated, 0);
        for (const MessageItem &m : list->state())
            if (typed.contains(m.content)) QCOMPARE(m.status, MessageStatus::sent);
    }

    // An online send is on disk before its request leaves, so a process
    // killed while the server keeps it waiting sends it again at its next
    // start. Meanwhile no drain sends it a second time; the answer takes it
    // off the queue, and a send that never gets one is tried again by the
    // queue under the same client_msg_id.
    void pendingSendIsKeptOnDisk_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("requests");
        QTest::newRow("answered late") << true << 1;
        QTest::newRow("never answered") << false << 2;
    }
    void pendingSendIsKeptOnDisk() {
        QFETCH(bool, answered);
        QFETCH(int, requests);
        if (answered) r->server().delayNext("POST", QStringLiteral("/message/send"), 3000);
        else r->server().hangNext("POST", QStringLiteral("/message/send"));
        const auto done = startTask(list->sendTextMessage(QStringLiteral("on its way")));
        const QString localId = list->state().first().id;
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/send"), 1));
        QVERIFY(!*done);
        QCOMPARE(queuedOnDisk(), QStringList{localId});
        QCOMPARE(list->state().first().status, MessageStatus::sending);
        // The network comes back meanwhile: the queue leaves the pending send alone.
        setNetwork(ConnectivityKind::none);
        setNetwork(ConnectivityKind::wifi);
        r->settle();
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/send")), 1);
        QCOMPARE(queue().entries().size(), 1);

        if (!answered) r->sched->advance(31000); // the client gives up waiting
        QVERIFY(TestServer::waitUntil([&] { return *done; }, 10000));
        QVERIFY(TestServer::waitUntil([&] {
            return queue().entries().isEmpty() && list->state().first().status == MessageStatus::sent;
        }, 10000));
        QCOMPARE(clientIdsSent(), QList<QByteArray>(requests, localId.toUtf8()));
        Preferences::instance().flush();
        QCOMPARE(queuedOnDisk(), QStringList());
        int copies = 0;
        for (const auto &m : r->server().store().chat(r->chat)->messages)
            if (m.content.contains("text") && m.content["text"] == "on its way") ++copies;
        QCOMPARE(copies, 1);
    }

    // For a minute the socket drops a few seconds after each connect and the
    // server answers every send with 503: the queue gives none of the texts
    // up. Once the connection holds, each is delivered exactly once.
    void flappingOutageGivesNothingUp() {
        auto ws = app->read(webSocketServiceProvider);
        QList<OfflineOutcome> outcomes;
        auto settled = queue().onSettled([&](OfflineMessage, OfflineOutcome o, Json) { outcomes.append(o); });
        r->server().failNext("POST", QStringLiteral("/message/send"), 503, std::nullopt, 1000);
        const QStringList typed{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        for (const QString &t : typed) await(list->sendTextMessage(t));
        QVERIFY(TestServer::waitUntil([&] { return queue().entries().size() == 3 && queueTriedFirst(1); }));

        const auto notConnecting = [&] { return ws->state() != WSConnectionState::connecting; };
        int drops = 0;
        for (qint64 elapsed = 0; elapsed < 60000;) {
            if (ws->state() == WSConnectionState::connected) {
                r->sched->advance(3000);
                elapsed += 3000;
                r->server().closeSockets(r->alice.id);
                QVERIFY(TestServer::waitUntil([&] { return ws->state() != WSConnectionState::connected; }));
                ++drops;
            } else {
                r->sched->advance(1000);
                elapsed += 1000;
            }
            QVERIFY(TestServer::waitUntil(notConnecting));
            r->settle();
        }
        QVERIFY(drops >= 4);
        QVERIFY(outcomes.isEmpty());
        QCOMPARE(queue().entries().size(), 3);
        QVERIFY(queue().entries().first().retryCount < OfflineMessageQueue::kMaxTries);

        // Healthy again.
        r->server().clearScripts();
        QVERIFY(TestServer::waitUntil([&] {
            if (ws->state() == WSConnectionState::reconnecting) r->sched->advance(1000); // a handshake takes its time
            return ws->state() == WSConnectionState::connected;
        }, 30000));
        r->sched->advance(WebSocketService::kWorkingAfterMs);
        QVERIFY(TestServer::waitUntil([&] { return queue().entries().isEmpty() && outcomes.size() == 3; }, 10000));
        QCOMPARE(outcomes, QList<OfflineOutcome>(3, OfflineOutcome::sent));
        QMap<QString, int> copies;
        for (const auto &m : r->server().store().chat(r->chat)->messages)
            if (m.content.contains("text")) copies[fromStd(m.content["text"].get<std::string>())] += 1;
        for (const QString &t : typed) QCOMPARE(copies.value(t), 1);
        QVERIFY(TestServer::waitUntil([&] {
            return std::all_of(typed.begin(), typed.end(), [&](const QString &t) {
                return std::any_of(list->state().begin(), list->state().end(), [&](const MessageItem &m) {
                    return m.content == t && m.status == MessageStatus::sent;
                });
            });
        }));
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
