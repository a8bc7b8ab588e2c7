// Message list loading against the test backend: the stored page first and
// the server's page merged in, paging back with its stop rules, jumping to an
// older message, messages deleted on this device, and the 30 s keep-alive of
// the provider family.
#include "core/services/api/auth_service.h"
#include "core/services/api/models/message.h"
#include "features/chat/providers/message_provider.h"
#include "features/chat/providers/message_record_mapping.h"
#include "message_list_fixture.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;

namespace {

MessageModel recordOf(const Json &wireMessage, const QString &me) {
    return buildMessageModel(MessageItem::fromApiMessage(Message::fromJson(wireMessage), me));
}

QByteArray envelope(const Json &data) {
    Json out = Json::object();
    out["code"] = 0;
    out["message"] = "ok";
    out["data"] = data;
    return toJsonBytes(out);
}

} // namespace

class MessageListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;

    int listRequests() { return r->server().requestCount(QStringLiteral("/message/list")); }
    QString lastListQuery(const QString &key) {
        return r->server().lastRequest(QStringLiteral("/message/list"))->queryValue(key);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start(false));
    }
    void cleanup() { r.reset(); }

    // Nothing stored, nothing on the server: empty, no more pages, no cursor,
    // no read report.
    void emptyChat() {
        auto list = r->makeList();
        await(list->initialize());
        r->sched->advance(1000);
        r->settle();
        QVERIFY(list->state().isEmpty());
        QVERIFY(!list->hasMore());
        QVERIFY(!list->oldestSeq());
        QCOMPARE(r->server().requestCount(QStringLiteral("/message/read")), 0);
    }

    // The stored page enters before the server answers; the server's page is
    // merged in, a record left "sending" reads back failed, the read is
    // reported 100 ms later, the page is stored 200 ms later.
    void localFirstThenServer() {
        const QList<Json> server = r->addFromBob(5);
        QList<MessageModel> records{recordOf(server[0], r->alice.uuid), recordOf(server[1], r->alice.uuid)};
        MessageModel unsent{StoredRecordTag{}};
        unsent.id = QStringLiteral("local-1");
        unsent.chatId = r->chat;
        unsent.senderId = r->alice.uuid;
        unsent.content = QStringLiteral("draft");
        unsent.status = MsgStatus::sending;
        unsent.createdAt = r->sched->now();
        records.append(unsent);
        r->putStored(records);

        r->server().delayNext("GET", QStringLiteral("/message/list"), 400);
        auto list = r->makeList();
        int changes = 0;
        connect(list.get(), &MessageListNotifier::stateChanged, this, [&] { ++changes; });
        const auto done = startTask(list->initialize());
        QVERIFY(TestServer::waitUntil([&] { return list->state().size() == 3; }));
        QVERIFY(!*done);
        QCOMPARE(list->state().first().id, QStringLiteral("local-1"));
        QCOMPARE(list->state().first().status, MessageStatus::failed);
        QVERIFY(TestServer::waitUntil([&] { return *done; }));
        QCOMPARE(changes, 2);
        QCOMPARE(list->state().size(), 6);
        QCOMPARE(list->state()[1].seq, qint64(5));
        QCOMPARE(list->state().last().seq, qint64(1));
        QVERIFY(!list->hasMore());
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(1));

        QCOMPARE(r->server().requestCount(QStringLiteral("/message/read")), 0);
        r->sched->advance(100);
        QVERIFY(r->server().waitForRequests(QStringLiteral("/message/read"), 1));
        QCOMPARE(r->server().lastRequest(QStringLiteral("/message/read"))->body,
                 QByteArray("{\"chat_id\":\"") + r->chat.toUtf8() + "\",\"msg_seq\":5}");
        QCOMPARE(r->stored().size(), 3);
        r->sched->advance(100);
        QVERIFY(TestServer::waitUntil([&] { return r->stored().size() == 6; }));
    }

    // "Has more" follows the server's count before deleted messages are dropped.
    void firstPageCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("deleteOne");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("30") << 30 << false << true;
        QTest::newRow("29") << 29 << false << false;
        QTest::newRow("30, one deleted here") << 30 << true << true;
    }
    void firstPageCount() {
        QFETCH(int, count);
        QFETCH(bool, deleteOne);
        QFETCH(bool, hasMore);
        const QList<Json> msgs = r->addFromBob(count);
        if (deleteOne) {
            Preferences::instance().setStringList(QStringLiteral("deleted_messages_") + r->chat,
                                                  {fromStd(msgs[3]["msg_id"].get<std::string>())});
        }
        auto list = r->makeList();
        await(list->loadMessages());
        QCOMPARE(list->hasMore(), hasMore);
        QCOMPARE(int(list->state().size()), deleteOne ? count - 1 : count);
    }

    // A later first page that is no page (refused, or code 0 without a list)
    // leaves "has more", the cursor and the list as they were; only a list,
    // even an empty one, moves them.
    void firstPageWithoutList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isPage");
        QTest::newRow("code 0 without data") << 200 << QByteArray(R"({"code":0,"message":"ok"})") << false;
        QTest::newRow("code 0, data null") << 200 << QByteArray(R"({"code":0,"message":"ok","data":null})") << false;
        QTest::newRow("refused") << 403 << QByteArray(R"({"code":403,"message":"no","data":null})") << false;
        QTest::newRow("an empty list") << 200 << QByteArray(R"({"code":0,"message":"ok","data":[]})") << true;
    }
    void firstPageWithoutList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, isPage);
        r->addFromBob(90); // seq 1..90
        auto list = r->makeList();
        await(list->loadMessages()); // 61..90
        QVERIFY(list->hasMore());
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(61));
        r->server().failNext("GET", QStringLiteral("/message/list"), status, body);
        await(list->loadMessages());
        QCOMPARE(list->state().size(), 30);
        QCOMPARE(list->hasMore(), !isPage);
        QCOMPARE(list->oldestSeq(), isPage ? std::nullopt : std::optional<qint64>(61));
    }

    // A page without sequence numbers leaves the cursor at the oldest item's
    // seq, 0, and the next server page is asked before 0.
    void pageWithoutSequenceNumbers() {
        Json page = Json::array();
        for (int i = 0; i < 30; ++i) {
            Json m = Json::object();
            m["msg_id"] = "z" + std::to_string(i);
            m["chat_id"] = toStd(r->chat);
            m["sender_id"] = toStd(r->bob.uuid);
            m["seq"] = 0;
            m["created_at"] = toStd(Timestamp::fromMillis(1767225600000 + i * 1000).toIsoUtc());
            m["content"] = Json{{"text", "t"}};
            page.push_back(m);
        }
        r->server().failNext("GET", QStringLiteral("/message/list"), 200, envelope(page));
        auto list = r->makeList();
        await(list->loadMessages());
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(0));
        QCOMPARE(list->state().first().id, QStringLiteral("z29"));
        // Older stored records do not reach 30, so the server is asked.
        await(list->loadMoreMessages());
        QCOMPARE(lastListQuery(QStringLiteral("before_seq")), QStringLiteral("0"));
    }

    // Older pages: 30 stored records answer alone, 29 send the server request
    // with the cursor; a transport failure keeps "has more", a refusal ends
    // paging until a first page of 30 sets it again.
    void olderPagesAndStopRules() {
        const QList<Json> msgs = r->addFromBob(90); // seq 1..90
        auto list = r->makeList();
        await(list->loadMessages()); // 61..90
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(61));
        QList<MessageModel> older;
        for (int i = 30; i < 60; ++i) older.append(recordOf(msgs[i], r->alice.uuid)); // seq 31..60
        r->putStored(older);
        const int before = listRequests();
        await(list->loadMoreMessages());
        QCOMPARE(listRequests(), before); // 30 stored: no server request
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(31));
        QCOMPARE(list->state().size(), 60);

        r->putStored({recordOf(msgs[0], r->alice.uuid)}); // one stored record older than seq 31
        r->server().dropNext("GET", QStringLiteral("/message/list"), -1);
        QVERIFY(r->runWithClock(list->loadMoreMessages()));
        r->server().clearScripts();
        QCOMPARE(lastListQuery(QStringLiteral("before_seq")), QStringLiteral("31"));
        QVERIFY2(list->hasMore(), "a transport failure keeps paging open");
        QVERIFY(!list->isLoadingMore());

        r->server().failNext("GET", QStringLiteral("/message/list"), 403);
        await(list->loadMoreMessages());
        QVERIFY2(!list->hasMore(), "the server's refusal ends paging");
        const int afterRefusal = listRequests();
        await(list->loadMoreMessages());
        QCOMPARE(listRequests(), afterRefusal);

        await(list->loadMessages()); // a first page of 30 opens it again
        QVERIFY(list->hasMore());
        await(list->loadMoreMessages()); // the first page moved the cursor back to 61
        QCOMPARE(listRequests(), afterRefusal + 2);
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(31));
        await(list->loadMoreMessages());
        QCOMPARE(lastListQuery(QStringLiteral("before_seq")), QStringLiteral("31"));
        QCOMPARE(list->state().size(), 90);
        QCOMPARE(list->oldestSeq(), std::optional<qint64>(1));
    }

    // Jumping to a message: one newer than the oldest loaded seq answers at
    // once; an older one pages back until it is there.
    void ensureMessageLoaded() {
        const QList<Json> msgs = r->addFromBob(75);
        auto list = r->makeList();
        await(list->loadMessages()); // 46..75
        const int before = listRequests();
        QVERIFY(!await(list->ensureMessageLoaded(QStringLiteral("not-there"), 50)));
        QCOMPARE(listRequests(), before);
        const QString oldId = fromStd(msgs[2]["msg_id"].get<std::string>()); // seq 3
        QVERIFY(await(list->ensureMessageLoaded(oldId, 3)));
        QCOMPARE(listRequests(), before + 2);
        QVERIFY(findItem(list->state(), oldId));
        QVERIFY(!await(list->ensureMessageLoaded(QStringLiteral("never"))));
    }

    // A jump while a scroll's older page is on its way waits for that page
    // instead of counting its passes through at once.
    void ensureMessageLoadedWaitsForTheScrollsPage() {
        const QList<Json> msgs = r->addFromBob(75);
        auto list = r->makeList();
        await(list->loadMessages()); // 46..75
        const int before = listRequests();
        r->server().holdNext("GET", QStringLiteral("/message/list"));
        const auto scrolled = startTask(list->loadMoreMessages()); // 16..45, held
        QVERIFY(list->isLoadingMore());
        const QString id = fromStd(msgs[19]["msg_id"].get<std::string>()); // seq 20
        auto found = std::make_shared<std::optional<bool>>();
        [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            *out = co_await std::move(t);
        }(list->ensureMessageLoaded(id, 20), found);
        QTRY_COMPARE(listRequests(), before + 1);
        r->settle();
        QVERIFY2(!found->has_value(), "the jump waits for the page in flight");
        r->server().releaseHeld();
        QTRY_VERIFY(*scrolled && found->has_value());
        QVERIFY(found->value());
        QCOMPARE(listRequests(), before + 1);
    }

    // A stored local item and the server's copy of it (its client id) end as
    // one item: the server's, keeping the local file and thumbnail.
    void reconciliationKeepsLocalFiles() {
        MessageModel local{StoredRecordTag{}};
        local.id = QStringLiteral("3b1c5a1e-0000-4000-8000-000000000001");
        local.chatId = r->chat;
        local.senderId = r->alice.uuid;
        local.type = MsgType::image;
        local.localPath = QStringLiteral("/home/alice/Pictures/cat.png");
        local.thumbnail = QStringLiteral("/home/alice/.cache/thumb.jpg");
        local.status = MsgStatus::sent;
        local.createdAt = r->sched->now();
        r->putStored({local});
        Json content = Json::object();
        content["media"] = Json{{"url", "/uploads/cat.png"}, {"size", 5}, {"mime_type", "image/png"}};
        auto chats = r->chats;
        MessageContent media;
        media.media = MediaInfo{QStringLiteral("/uploads/cat.png"), std::nullopt, 4, 3, std::nullopt, 5, QStringLiteral("image/png")};
        const auto sent = await(chats->sendMessage(r->chat, local.id, media, 2));
        QCOMPARE(sent.code, 0);

        auto list = r->makeList();
        await(list->loadMessages());
        QCOMPARE(list->state().size(), 1);
        const MessageItem &m = list->state().first();
        QCOMPARE(m.id, sent.data->msgId);
        QCOMPARE(m.clientMsgId, std::optional<QString>(local.id));
        QCOMPARE(m.localPath, local.localPath);
        QCOMPARE(m.thumbnail, local.thumbnail);
        QCOMPARE(m.mediaUrl, std::optional<QString>(QStringLiteral("/uploads/cat.png")));
    }

    // A message deleted here stays hidden: from the same list, from a later
    // first page, after a restart (the server still has it), and when the
    // server pushes it again.
    void deletedMessagesStayDeleted() {
        QVERIFY(r->connectWs());
        const QList<Json> msgs = r->addFromBob(3);
        const QString gone = fromStd(msgs[1]["msg_id"].get<std::string>());
        auto list = r->makeList();
        r->watchPushes();
        await(list->loadMessages());
        r->sched->advance(300);
        QVERIFY(TestServer::waitUntil([&] { return r->stored().size() == 3; }));

        await(list->deleteMessage(gone));
        QVERIFY(!findItem(list->state(), gone));
        QVERIFY(!r->storedById(gone));
        await(list->loadMessages());
        QVERIFY(!findItem(list->state(), gone));

        // Restart: the preferences are read again from their file, a new list.
        Preferences::instance().flush();
        Preferences::resetInstanceForTests(Preferences::instance().filePath());
        list.reset();
        auto again = r->makeList();
        r->watchPushes();
        await(again->loadMessages());
        QCOMPARE(again->state().size(), 2);
        QVERIFY(!findItem(again->state(), gone));

        Json frame = Json::object();
        frame["type"] = "new_message";
        frame["chat_id"] = toStd(r->chat);
        frame["message"] = msgs[1];
        r->server().push(r->alice.id, frame);
        QVERIFY(r->waitPushes(1));
        QVERIFY(!findItem(again->state(), gone));
        r->settle();
        QVERIFY(!r->storedById(gone));
    }

    // Albums still sending or failed are not stored; other items in those
    // states are (and read back failed).
    void unsentAlbumsAreNotStored() {
        MessageItem album;
        album.id = QStringLiteral("album-1");
        album.chatId = r->chat;
        album.type = MessageItemType::album;
        album.status = MessageStatus::failed;
        album.content = QStringLiteral(R"({"items":[{"url":"/x.jpg","video":false}]})");
        MessageItem text = album;
        text.id = QStringLiteral("text-1");
        text.type = MessageItemType::text;
        text.status = MessageStatus::sending;
        await(MessageListNotifier::_saveMessagesToLocal({album, text}));
        QCOMPARE(itemIds({MessageItem::fromMessageModel(r->stored().value(0))}), QStringList{QStringLiteral("text-1")});
        QCOMPARE(r->stored().size(), 1);
    }

    // A row watches its own message: a change to another message, or a new
    // list with an equal item, does not tell it; a change to its own does.
    void rowWatchersFireOnlyForTheirItem() {
        const QList<Json> msgs = r->addFromBob(2);
        const QString first = fromStd(msgs[0]["msg_id"].get<std::string>());
        const QString second = fromStd(msgs[1]["msg_id"].get<std::string>());
        AppContainer container(*r->sched);
        container.override(apiClientProvider, r->client);
        container.override(chatServiceProvider, r->chats);
        container.override(webSocketServiceProvider, r->ws);
        container.override(authServiceProvider, makeQObject<AuthService>(r->client, container));
        auto list = container.watch(messageListProvider, r->chat);
        auto rowA = container.watch(messageByIdProvider, std::make_pair(r->chat, first));
        auto rowB = container.watch(messageByIdProvider, std::make_pair(r->chat, second));
        int changesA = 0, changesB = 0;
        connect(rowA.get(), &MessageById::changed, this, [&] { ++changesA; });
        connect(rowB.get(), &MessageById::changed, this, [&] { ++changesB; });
        QVERIFY(!rowA->item());
        await(list->loadMessages());
        QCOMPARE(changesA, 1);
        QCOMPARE(rowA->item()->id, first);
        await(list->loadMessages()); // the same page again: equal items
        QCOMPARE(changesA, 1);
        QCOMPARE(changesB, 1);
        QCOMPARE(await(r->chats->addReaction(r->chat, second, QStringLiteral("👍"))).code, 0);
        list->handleReactionEvent(Json{{"type", "reaction"}, {"chat_id", toStd(r->chat)}, {"msg_id", toStd(second)},
                                       {"user_id", toStd(r->alice.uuid)}, {"emoji", "👍"}, {"action", "add"}});
        QCOMPARE(changesB, 2);
        QCOMPARE(changesA, 1);
        QCOMPARE(rowB->item()->reactionList().size(), 1);
        rowA.reset();
        rowB.reset();
        list.reset();
        container.invalidate(messageListProvider);
    }

    // The family keeps a list 30 s after its last reader: back within 30 s is
    // the same list, after that a new one built from the store.
    void keepAliveThirtySeconds() {
        r->addFromBob(3);
        AppContainer container(*r->sched);
        container.override(apiClientProvider, r->client);
        container.override(chatServiceProvider, r->chats);
        container.override(webSocketServiceProvider, r->ws);
        container.override(authServiceProvider, makeQObject<AuthService>(r->client, container));

        auto first = container.watch(messageListProvider, r->chat);
        MessageListNotifier *firstList = first.get();
        await(firstList->initialize());
        QCOMPARE(firstList->state().size(), 3);
        first.reset();
        r->sched->advance(29000);
        auto back = container.watch(messageListProvider, r->chat);
        QCOMPARE(back.get(), firstList);
        QCOMPARE(back->state().size(), 3);
        back.reset();
        r->sched->advance(30001);
        QVERIFY(firstList->isDisposed());
        auto fresh = container.watch(messageListProvider, r->chat);
        QVERIFY(fresh.get() != firstList);
        QVERIFY(fresh->state().isEmpty()); // loads nothing until asked
        r->server().hangNext("GET", QStringLiteral("/message/list"));
        const auto done = startTask(fresh->loadMessages());
        QVERIFY(TestServer::waitUntil([&] { return fresh->state().size() == 3; })); // from the store
        QVERIFY(!*done);
        fresh.reset();
        container.invalidate(messageListProvider);
    }
};

LIRUNE_TEST_MAIN(MessageListTest)
#include "message_list_test.moc"
