// The chat list against the test backend: cache first then the server's
// pages, the reload throttle, quiet refreshes, paging, disposal, the
// optimistic toggles and their reverts, deleting, creating and joining
// chats, and the fresh list after logout.
#include "chat_list_rig.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/http_transport.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "server/backend.h"
#include "server/domain.h"
#include "server/wire.h"
#include "test_main.h"

#include <QPointer>

using namespace lirune;
using testserver::TestServer;

namespace {

QList<ChatModel> storedChats() {
    auto r = test::waitDb(localDatabase().chatModels().findAll());
    return r.ok() ? r.value() : QList<ChatModel>{};
}

QStringList storedIds() {
    QStringList ids;
    for (const ChatModel &m : storedChats()) ids << m.id;
    ids.sort();
    return ids;
}

ChatModel storedChat(const QString &id, const QString &name, qint64 timeMs, bool pinned = false) {
    ChatModel m;
    m.id = id;
    m.name = name;
    m.lastMessage = QStringLiteral("cached");
    m.lastMessageTime = Timestamp::fromMillis(timeMs);
    m.isPinned = pinned;
    return m;
}

MessageModel storedMessage(const QString &id, const QString &chatId) {
    MessageModel m;
    m.id = id;
    m.chatId = chatId;
    m.content = QStringLiteral("text");
    return m;
}

QByteArray envelope(const Json &data) {
    Json j = Json::object({{"code", 0}, {"message", "success"}, {"data", data}});
    return QByteArray::fromStdString(j.dump());
}

} // namespace

class ChatListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;
    QString _private; // alice and bob: bob's message, 1 unread
    QString _group;   // "Team": alice's own message last, 0 unread

    test::ChatListRig &rig() { return *_rig; }
    TestServer &server() { return _rig->server(); }
    std::shared_ptr<ChatListNotifier> list() { return _rig->list(); }

    void makeChats() {
        _private = server().createPrivateChat(rig().alice.id, rig().bob.id);
        server().addMessage(_private, rig().bob.id, QStringLiteral("hello"));
        _group = server().createGroup(rig().alice.id, {rig().bob.id, rig().carol.id}, QStringLiteral("Team"));
        server().addMessage(_group, rig().alice.id, QStringLiteral("mine"));
    }
    QString chatPath(const QString &chatId, const char *suffix = "") {
        return QStringLiteral("/chat/") + chatId + QString::fromLatin1(suffix);
    }
    int listRequests() { return rig().requests(QStringLiteral("/chat/list")); }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(rig().start());
        makeChats();
        test::clearLog();
    }
    void cleanup() { _rig.reset(); }

    // The stored rows show first (while the server is asked), then the
    // server's rows in its order replace them; the listed chats are
    // subscribed and the store ends up holding exactly them.
    void cacheFirstThenServer() {
        QVERIFY(test::waitDb(localDatabase().chatModels().putAll(
                                 {storedChat(QStringLiteral("s-1"), QStringLiteral("Old"), 1000),
                                  storedChat(QStringLiteral("s-2"), QStringLiteral("Older"), 500, true)}))
                    .ok());
        server().delayNext("GET", QStringLiteral("/chat/list"), 300);
        auto loading = list()->loadFromServer();
        QVERIFY(rig().waitUntil([&] { return rig().state().isInitialized; }));
        QVERIFY(rig().state().isLoading);
        QCOMPARE(rig().ids(rig().state().regularChats), QStringList{QStringLiteral("s-1")});
        QCOMPARE(rig().ids(rig().state().pinnedChats), QStringList{QStringLiteral("s-2")});

        QVERIFY(rig().waitUntil([&] { return !rig().state().isLoading; }));
        QCOMPARE(rig().ids(rig().state().regularChats), (QStringList{_group, _private}));
        QVERIFY(rig().state().pinnedChats.isEmpty());
        QVERIFY(!rig().state().hasMore);
        QVERIFY(!rig().state().error);
        const ChatItem &bob = *rig().row(_private);
        QCOMPARE(bob.name, QStringLiteral("Bob"));
        QCOMPARE(bob.targetId, std::optional<QString>(rig().bob.idText()));
        QCOMPARE(bob.unreadCount, 1);
        QVERIFY(!bob.isSentByMe);
        QVERIFY(rig().row(_group)->isSentByMe);
        QVERIFY(server().waitForSubscription(rig().alice.id, _group));
        QVERIFY(server().waitForSubscription(rig().alice.id, _private));

        rig().settle();
        QStringList expected{_group, _private};
        expected.sort();
        QCOMPARE(storedIds(), expected);
    }

    void hasMoreCountsRowsBeforeDuplicates_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("shown");
        QTest::newRow("30 with a duplicate") << 30 << true << true << 29;
        QTest::newRow("29") << 29 << false << false << 29;
        QTest::newRow("30") << 30 << false << true << 30;
    }
    // A page is full when the answer holds the page size in rows, duplicates
    // counted; the first row of an id wins.
    void hasMoreCountsRowsBeforeDuplicates() {
        QFETCH(int, rows);
        QFETCH(bool, duplicate);
        Json list = Json::array();
        for (int i = 0; i < rows; ++i) {
            const int id = duplicate && i == rows - 1 ? 0 : i;
            list.push_back(Json::object({{"id", i}, {"chat_id", "c-" + std::to_string(id)},
                                         {"name", "chat " + std::to_string(i)}, {"type", 2}}));
        }
        server().failNext("GET", QStringLiteral("/chat/list"), 200, envelope(Json::object({{"list", list}})));
        rig().load();
        QCOMPARE(server().lastRequest(QStringLiteral("/chat/list"))->queryValue(QStringLiteral("page_size")),
                 QStringLiteral("30"));
        QTEST(rig().state().hasMore, "hasMore");
        QTEST(int(rig().state().regularChats.size()), "shown");
        QCOMPARE(rig().row(QStringLiteral("c-0"))->name, QStringLiteral("chat 0"));
    }

    // A refused load shows the server's message over what the store gave; an
    // unreadable answer shows the reading error.
    void failedLoads() {
        server().failNext("GET", QStringLiteral("/chat/list"), 503,
                          QByteArray("{\"code\":5003,\"message\":\"服务器维护中\",\"data\":null}"));
        rig().load();
        const ChatListState &s = rig().state();
        QCOMPARE(s.error, std::optional<QString>(QStringLiteral("服务器维护中")));
        QVERIFY(s.isInitialized && !s.isLoading && s.regularChats.isEmpty());

        Json bad = Json::array({Json::object({{"chat_id", "c-1"}, {"unread_count", "many"}})});
        server().failNext("GET", QStringLiteral("/chat/list"), 200, envelope(Json::object({{"list", bad}})));
        rig().load();
        QVERIFY(rig().state().error && rig().state().error->contains(QStringLiteral("unread_count")));
        QVERIFY(!rig().state().isLoading);

        rig().load(); // the next load clears the error
        QVERIFY(!rig().state().error);
        QCOMPARE(rig().state().regularChats.size(), 2);
    }

    void answersOfCodeZero_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("empties");
        const QList<std::pair<const char *, QByteArray>> answers{
            {"data null", R"({"code":0,"message":"ok","data":null})"},
            {"data absent", R"({"code":0,"message":"ok"})"},
            {"list absent", R"({"code":0,"message":"ok","data":{}})"},
            {"list null", R"({"code":0,"message":"ok","data":{"list":null}})"},
        };
        for (const bool silent : {false, true}) {
            for (const auto &[name, answer] : answers) {
                const bool empties = QByteArray(name).startsWith("list");
                QTest::newRow(QByteArray(silent ? "refresh, " : "load, ").append(name).constData())
                    << answer << silent << empties;
            }
        }
    }
    // Code 0 without data is a failed answer: the rows and the store stay.
    // Data without a list is a list that is empty.
    void answersOfCodeZero() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, silent);
        QFETCH(bool, empties);
        rig().load();
        QCOMPARE(rig().state().regularChats.size(), 2);
        server().failNext("GET", QStringLiteral("/chat/list"), 200, answer);
        if (silent) {
            rig().pastThrottle();
            QCoro::waitFor(list()->silentRefresh());
            rig().settle();
        } else {
            rig().load();
            QCOMPARE(rig().state().error, empties ? std::nullopt : std::optional<QString>(QStringLiteral("ok")));
        }
        QCOMPARE(rig().state().regularChats.size(), empties ? 0 : 2);
        QCOMPARE(storedChats().size(), empties ? 0 : 2);
    }

    // Loads within 500 ms of each other: the second does nothing at all.
    void throttle() {
        rig().load();
        const int loads = listRequests();
        QCoro::waitFor(list()->loadFromServer());
        QCoro::waitFor(list()->silentRefresh());
        QCOMPARE(listRequests(), loads);
        rig().sched->advance(499);
        QCoro::waitFor(list()->refresh());
        QCOMPARE(listRequests(), loads);
        rig().sched->advance(1);
        QCoro::waitFor(list()->refresh());
        QCOMPARE(listRequests(), loads + 1);
    }

    // A quiet refresh whose rows differ only in fields the list does not
    // show keeps the published rows, yet stores the new ones.
    void silentRefreshKeepsRowsOnHiddenChanges() {
        rig().load();
        const ChatListState before = rig().state();
        Json rows = Json::array();
        for (const QString &id : {_group, _private}) {
            Json row = testserver::wire::userChat(server().backend(), *server().store().chat(id), rig().alice.id);
            if (id == _private) row["last_msg_type"] = 5; // a file now, same preview text
            rows.push_back(row);
        }
        server().failNext("GET", QStringLiteral("/chat/list"), 200, envelope(Json::object({{"list", rows}})));
        rig().pastThrottle();
        QCoro::waitFor(list()->silentRefresh());
        QCOMPARE(rig().state().regularChats.constData(), before.regularChats.constData());
        QCOMPARE(rig().row(_private)->lastMessageType, std::optional(MessageContentType::text));
        QVERIFY(!rig().state().isSilentLoading);
        rig().settle();
        bool fileStored = false;
        for (const ChatModel &m : storedChats())
            if (m.id == _private) fileStored = m.lastMessageType == MessageType::file;
        QVERIFY(fileStored);

        // A visible change replaces the rows.
        server().addMessage(_private, rig().bob.id, QStringLiteral("news"));
        rig().pastThrottle();
        QCoro::waitFor(list()->silentRefresh());
        QCOMPARE(rig().state().regularChats.first().lastMessage, std::optional<QString>(QStringLiteral("news")));
    }

    void refreshingEndsWhenEveryRefreshHasEnded_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused") << QStringLiteral("refused");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("timed out while another waits for it") << QStringLiteral("timed out");
    }
    // A quiet refresh that fails ends the refreshing state like one that
    // succeeds. One that shares another's request and ends with its failure
    // leaves the state up while the other still runs (it retries), and the
    // state ends with the last of them.
    void refreshingEndsWhenEveryRefreshHasEnded() {
        QFETCH(QString, fault);
        rig().load();
        const QString path = QStringLiteral("/chat/list");
        if (fault == QLatin1String("refused"))
            server().failNext("GET", path, 503, QByteArray("{\"code\":5003,\"message\":\"服务器维护中\",\"data\":null}"));
        else if (fault == QLatin1String("unreadable"))
            server().failNext("GET", path, 200,
                              envelope(Json::object({{"list", Json::array({Json::object({{"chat_id", "c-1"}, {"unread_count", "many"}})})}})));
        else
            server().hangNext("GET", path);
        const int loads = listRequests();
        rig().pastThrottle();
        auto first = list()->silentRefresh();
        QVERIFY(rig().state().isSilentLoading);
        if (fault == QLatin1String("timed out")) {
            QVERIFY(rig().waitUntil([&] { return listRequests() == loads + 1; }));
            rig().pastThrottle();
            auto second = list()->silentRefresh(); // waits for the first one's answer
            rig().sched->advance(HttpRequest{}.receiveTimeoutMs);
            QVERIFY(rig().waitUntil([&] { return second.isReady(); }));
            QVERIFY(!first.isReady());
            QVERIFY(rig().state().isSilentLoading);
        }
        // Time goes on (a retry's pause) until the first refresh ends.
        QVERIFY(rig().waitUntil([&] {
            rig().sched->advance(100);
            return first.isReady();
        }));
        QVERIFY(!rig().state().isSilentLoading);
        QVERIFY(!rig().state().isLoading);
        QCOMPARE(rig().state().regularChats.size(), 2);
    }

    // Before the first load a quiet refresh loads in full.
    void silentRefreshBeforeInitialization() {
        QVERIFY(test::waitDb(localDatabase().chatModels().put(storedChat(QStringLiteral("s-1"), QStringLiteral("Old"), 1))).ok());
        QCoro::waitFor(list()->silentRefresh());
        QVERIFY(rig().state().isInitialized);
        QVERIFY(!rig().state().isSilentLoading && !rig().state().isLoading);
        QCOMPARE(rig().ids(rig().state().regularChats), (QStringList{_group, _private}));
    }

    // More rows come with a page twice the size; without more, or while a
    // quiet refresh runs, nothing is asked. A reset keeps the page size.
    void loadMoreAndReset() {
        for (int i = 0; i < 29; ++i)
            server().addMessage(server().createGroup(rig().bob.id, {rig().alice.id}, QStringLiteral("G%1").arg(i)),
                                rig().bob.id, QStringLiteral("m"));
        rig().load();
        QCOMPARE(rig().state().regularChats.size(), 30);
        QVERIFY(rig().state().hasMore);

        server().delayNext("GET", QStringLiteral("/chat/list"), 200);
        rig().pastThrottle();
        auto quiet = list()->silentRefresh();
        QVERIFY(rig().state().isSilentLoading);
        QCoro::waitFor(list()->loadMoreChats());
        QVERIFY(!rig().state().isLoadingMore);
        QVERIFY(rig().waitUntil([&] { return !rig().state().isSilentLoading; }));
        const int loads = listRequests();

        auto more = list()->loadMoreChats();
        QVERIFY(rig().state().isLoadingMore);
        QVERIFY(rig().waitUntil([&] { return !rig().state().isLoadingMore; }));
        QCOMPARE(listRequests(), loads + 1); // not throttled
        QCOMPARE(server().lastRequest(QStringLiteral("/chat/list"))->queryValue(QStringLiteral("page_size")),
                 QStringLiteral("60"));
        QCOMPARE(rig().state().regularChats.size(), 31);
        QVERIFY(!rig().state().hasMore);
        QCoro::waitFor(list()->loadMoreChats());
        QCOMPARE(listRequests(), loads + 1);

        list()->reset();
        QVERIFY(!rig().state().isInitialized && rig().state().regularChats.isEmpty() && rig().state().hasMore);
        rig().pastThrottle();
        QCoro::waitFor(list()->initialize());
        QCOMPARE(server().lastRequest(QStringLiteral("/chat/list"))->queryValue(QStringLiteral("page_size")),
                 QStringLiteral("60"));
    }

    // An answer that arrives after dispose changes nothing and stores nothing.
    void answerAfterDispose() {
        server().delayNext("GET", QStringLiteral("/chat/list"), 200);
        auto old = list();
        auto loading = old->loadFromServer();
        QVERIFY(rig().waitUntil([&] { return listRequests() == 1; }));
        rig().c->invalidate(chatListProvider);
        QCoro::waitFor(std::move(loading)); // ends once the answer is back
        QCOMPARE(server().lastRequest(QStringLiteral("/chat/list"))->status, 200);
        rig().settle();
        QVERIFY(old->state().isLoading && old->state().regularChats.isEmpty());
        QVERIFY(storedChats().isEmpty());
        QVERIFY(server().subscriptions(rig().alice.id).isEmpty());
    }

    void optimisticToggleReverts_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("pin") << "pin" << "/pin";
        QTest::newRow("mute") << "mute" << "/mute-chat";
        QTest::newRow("unread") << "unread" << "/toggle-unread";
    }
    // The row changes at once; a refusal puts the earlier row back (a pin
    // back first in the list it came from); an acceptance keeps the change.
    void optimisticToggleReverts() {
        QFETCH(QString, op);
        QFETCH(QString, suffix);
        rig().load();
        QCOMPARE(rig().ids(rig().state().regularChats), (QStringList{_group, _private}));
        const ChatItem before = *rig().row(_private);
        const auto toggle = [&] {
            if (op == QLatin1String("pin")) return list()->togglePin(_private);
            if (op == QLatin1String("mute")) return list()->toggleMute(_private);
            return list()->toggleUnread(_private);
        };
        const auto changed = [&] {
            const ChatItem &now = *rig().row(_private);
            if (op == QLatin1String("pin")) return now.isPinned && rig().state().pinnedChats.first().id == _private;
            if (op == QLatin1String("mute")) return now.isMuted;
            return now.unreadCount == 0;
        };

        server().failNext("POST", chatPath(_private) + suffix, 403);
        auto refused = toggle();
        QVERIFY(changed());
        QVERIFY(rig().waitUntil([&] { return !changed(); }));
        QVERIFY(*rig().row(_private) == before);
        if (op == QLatin1String("pin")) QCOMPARE(rig().state().regularChats.first().id, _private); // back on top
        rig().settle();
        for (const ChatModel &m : storedChats())
            if (m.id == _private) QCOMPARE(m.isMuted, false);

        QCoro::waitFor(toggle());
        QCOMPARE(rig().requests(chatPath(_private) + suffix), 2);
        QVERIFY(changed());
        rig().load();
        QVERIFY(changed()); // the server agrees
    }

    // Unread toggles between 0 and 1 whatever the count was; marking read
    // asks the server only for an unread row.
    void unreadAndMarkRead() {
        for (int i = 0; i < 4; ++i) server().addMessage(_private, rig().bob.id, QStringLiteral("more"));
        rig().load();
        QCOMPARE(rig().row(_private)->unreadCount, 5);
        QCoro::waitFor(list()->toggleUnread(_private));
        QCOMPARE(rig().row(_private)->unreadCount, 0);
        QCoro::waitFor(list()->toggleUnread(_group));
        QCOMPARE(rig().row(_group)->unreadCount, 1);

        list()->markAsRead(_private);
        list()->markAsRead(QStringLiteral("unknown"));
        list()->markAsRead(_group);
        QCOMPARE(rig().row(_group)->unreadCount, 0);
        QVERIFY(server().waitForRequests(QStringLiteral("/message/read"), 1));
        rig().load(); // a round trip behind the reports
        QCOMPARE(rig().requests(QStringLiteral("/message/read")), 1);
        QCOMPARE(server().lastRequest(QStringLiteral("/message/read"))->body,
                 QByteArray("{\"chat_id\":\"") + _group.toUtf8() + "\"}");
    }

    void listAskedBeforeAReadLeavesTheChatRead_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("chat list") << QStringLiteral("list");
        QTest::newRow("open conversation") << QStringLiteral("conversation");
        QTest::newRow("read still on its way") << QStringLiteral("unanswered");
    }
    // A list answer asked for before a chat's latest read (or while that read
    // was on its way) never brings the chat's unread count back, whichever
    // path reported the read; the rest of the answer still shows.
    void listAskedBeforeAReadLeavesTheChatRead() {
        QFETCH(QString, path);
        rig().load();
        QCOMPARE(rig().row(_private)->unreadCount, 1);
        auto chats = rig().c->read(chatServiceProvider);
        const QString listPath = QStringLiteral("/chat/list");
        const int loads = listRequests();
        if (path == QLatin1String("conversation")) {
            // The chat is open and read; a new message comes in while it is shown.
            list()->markAsRead(_private);
            QVERIFY(server().waitForRequests(QStringLiteral("/message/read"), 1));
            list()->activeChatId = _private;
            QVERIFY(rig().pushAndWait(Json::object({{"type", "new_message"},
                                                    {"message", server().addMessage(_private, rig().bob.id, QStringLiteral("now"))}})));
            QCOMPARE(rig().row(_private)->unreadCount, 0);
        }
        if (path == QLatin1String("unanswered")) {
            server().hangNext("POST", QStringLiteral("/message/read"));
            list()->markAsRead(_private);
        }
        server().addMessage(_group, rig().carol.id, QStringLiteral("news"));
        server().holdNext("GET", listPath);
        rig().pastThrottle();
        auto refresh = list()->silentRefresh();
        QVERIFY(server().waitForRequests(listPath, loads + 1)); // answered as the server stands: unread
        if (path == QLatin1String("list")) {
            list()->markAsRead(_private);
            QVERIFY(server().waitForRequests(QStringLiteral("/message/read"), 1)); // read before "later" comes
        }
        if (path == QLatin1String("conversation")) QCoro::waitFor(chats->markAsRead(_private, 2));
        server().releaseHeld();
        QVERIFY(rig().waitUntil([&] { return refresh.isReady(); }));
        QCOMPARE(rig().row(_private)->unreadCount, 0);
        QCOMPARE(rig().row(_group)->unreadCount, 1); // carol's message: the server's count shows
        if (path == QLatin1String("unanswered")) return; // the read stays on its way
        // Lists asked for once the read has been answered count as the server does.
        server().addMessage(_private, rig().bob.id, QStringLiteral("later"));
        QVERIFY(rig().waitUntil([&] {
            rig().pastThrottle();
            QCoro::waitFor(list()->silentRefresh());
            return rig().row(_private)->unreadCount == 1;
        }));
    }

    // Deleting takes the row, the stored messages and the stored record at
    // once, and still tells the server, even when the server refuses.
    void deleteRemovesLocalDataEvenWhenRefused() {
        rig().load();
        rig().settle();
        QVERIFY(test::waitDb(localDatabase().messageModels().putAll(
                                 {storedMessage(QStringLiteral("m1"), _private), storedMessage(QStringLiteral("m2"), _private),
                                  storedMessage(QStringLiteral("m3"), _group)}))
                    .ok());
        server().failNext("POST", chatPath(_private, "/hide"), 500);
        auto deleting = list()->deleteChat(_private);
        QVERIFY(!rig().row(_private));
        QVERIFY(rig().waitUntil([&] { return rig().requests(chatPath(_private, "/hide")) == 1; }));
        QCOMPARE(storedIds(), QStringList{_group});
        const auto messages = test::waitDb(localDatabase().messageModels().findAll());
        QCOMPARE(messages->size(), 1);
        QCOMPARE(messages->first().chatId, _group);
        QVERIFY(test::logContains(QStringLiteral("[ChatProvider] 已清空聊天 ") + _private + QStringLiteral(" 的本地记录")));
        QVERIFY(rig().row(_group));
    }

    // Hiding and leaving change the list only after the server agreed.
    void hideAndLeave() {
        rig().load();
        server().failNext("POST", chatPath(_group, "/leave"), 403,
                          QByteArray("{\"code\":403,\"message\":\"创建者不能退出\",\"data\":null}"));
        const LeaveChatResult refused = QCoro::waitFor(list()->leaveChatFromServer(_group));
        QVERIFY(!refused.success);
        QCOMPARE(refused.error, std::optional<QString>(QStringLiteral("创建者不能退出")));
        QVERIFY(rig().row(_group));
        QVERIFY(QCoro::waitFor(list()->hideChatFromServer(_group)));
        QVERIFY(!rig().row(_group));
        QVERIFY(rig().row(_private));
    }

    // A private chat with a listed peer is reused without a request; a new
    // one files the peer id as uuid or numeric id and subscribes the chat.
    void createPrivateChat() {
        rig().load();
        const int creates = rig().requests(QStringLiteral("/chat/create"));
        const auto existing = QCoro::waitFor(list()->createPrivateChatFromServer(rig().bob.idText(), QStringLiteral("Bob")));
        QCOMPARE(existing->id, _private);
        const auto byUuid = QCoro::waitFor(list()->createPrivateChatFromServer(rig().bob.uuid, QStringLiteral("Bob")));
        QCOMPARE(byUuid->id, _private);
        QCOMPARE(rig().requests(QStringLiteral("/chat/create")), creates);

        const auto carol = QCoro::waitFor(list()->createPrivateChatFromServer(rig().carol.uuid, QStringLiteral("Carol"),
                                                                              QStringLiteral("https://x/a.png")));
        QVERIFY(carol);
        QCOMPARE(carol->targetUuid, std::optional<QString>(rig().carol.uuid));
        QVERIFY(!carol->targetId);
        QCOMPARE(rig().state().regularChats.first().id, carol->id);
        QCOMPARE(rig().state().regularChats.first().avatar, std::optional<QString>(QStringLiteral("https://x/a.png")));
        QVERIFY(server().waitForSubscription(rig().alice.id, carol->id));

        const auto dave = server().createUser(QStringLiteral("davey"));
        const auto byId = QCoro::waitFor(list()->createPrivateChatFromServer(dave.idText(), QStringLiteral("Dave")));
        QCOMPARE(byId->targetId, std::optional<QString>(dave.idText()));
        QVERIFY(!QCoro::waitFor(list()->createPrivateChatFromServer(QStringLiteral("999999"), QStringLiteral("Nobody"))));
    }

    // A group the answer names no name for keeps the given name; a channel
    // counts one member until the server says more.
    void createGroupAndChannel() {
        rig().load();
        Json chat = Json::object({{"id", "900"}, {"uuid", "g-new"}, {"type", 2}, {"created_at", "2026-01-01T00:00:00Z"}});
        server().failNext("POST", QStringLiteral("/chat/create"), 200, envelope(chat));
        const auto group = QCoro::waitFor(
            list()->createGroupFromServer(QStringLiteral("Hikers"), {rig().bob.idText(), rig().carol.idText()}));
        QCOMPARE(group->name, QStringLiteral("Hikers"));
        QCOMPARE(group->lastMessage, std::optional<QString>(QStringLiteral("群组已创建")));
        QCOMPARE(group->memberCount(), 2);
        QCOMPARE(rig().state().regularChats.first().id, QStringLiteral("g-new"));

        const auto channel = QCoro::waitFor(list()->createChannelFromServer(QStringLiteral("News"), QStringLiteral("daily")));
        QCOMPARE(channel->lastMessage, std::optional<QString>(QStringLiteral("频道已创建")));
        QCOMPARE(channel->memberCount(), 1);
        QCOMPARE(channel->description, std::optional<QString>(QStringLiteral("daily")));
        QCOMPARE(channel->type, ChatItemType::channel);
        QVERIFY(server().waitForSubscription(rig().alice.id, channel->id));
    }

    // A chat the server created while the list was disposed (a logout in
    // between): the caller still gets the row and the WebSocket subscribes
    // it, but no list shows it, whether or not the old notifier still exists.
    void createdWhileDisposed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keepNotifier");
        QTest::newRow("private, notifier kept") << "private" << true;
        QTest::newRow("private, notifier gone") << "private" << false;
        QTest::newRow("group, notifier kept") << "group" << true;
        QTest::newRow("channel, notifier gone") << "channel" << false;
    }
    void createdWhileDisposed() {
        QFETCH(QString, kind);
        QFETCH(bool, keepNotifier);
        rig().load();
        const int creates = rig().requests(QStringLiteral("/chat/create"));
        server().delayNext("POST", QStringLiteral("/chat/create"), 200);
        std::shared_ptr<ChatListNotifier> old = list();
        QCoro::Task<std::optional<ChatItem>> creating =
            kind == QLatin1String("private")
                ? old->createPrivateChatFromServer(rig().carol.uuid, QStringLiteral("Carol"))
            : kind == QLatin1String("group")
                ? old->createGroupFromServer(QStringLiteral("Hikers"), {rig().bob.idText()}, std::nullopt, false)
                : old->createChannelFromServer(QStringLiteral("News"), QStringLiteral("daily"), std::nullopt, false);
        QVERIFY(rig().waitUntil([&] { return rig().requests(QStringLiteral("/chat/create")) == creates + 1; }));
        rig().c->invalidate(chatListProvider);
        QPointer<ChatListNotifier> watch(old.get());
        if (!keepNotifier) {
            old.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(bool(watch), keepNotifier);
        const std::optional<ChatItem> row = QCoro::waitFor(std::move(creating));
        QVERIFY(row);
        QVERIFY(!row->id.isEmpty());
        QCOMPARE(row->name, kind == QLatin1String("private") ? QStringLiteral("Carol")
                            : kind == QLatin1String("group") ? QStringLiteral("Hikers")
                                                             : QStringLiteral("News"));
        QVERIFY(server().waitForSubscription(rig().alice.id, row->id));
        rig().settle();
        if (old) {
            QVERIFY(!old->rowInMap(row->id));
            QCOMPARE(rig().ids(old->state().regularChats), (QStringList{_group, _private}));
        }
        QVERIFY(!rig().row(row->id)); // the fresh list does not show it either
    }

    // Joining: a request that waits for approval adds nothing and reloads
    // nothing; a chat already listed gets no second row but a reload.
    void joinChat() {
        const QString club = server().createGroup(rig().bob.id, {}, QStringLiteral("Club"));
        server().store().chat(club)->isPublic = true;
        server().store().chat(club)->joinApproval = true;
        rig().load();
        const int loads = listRequests();
        const JoinChatResult pending = QCoro::waitFor(list()->joinChatFromServer(club));
        QVERIFY(pending.success && pending.requiresApproval);
        QCOMPARE(pending.message, std::optional<QString>(QStringLiteral("已提交申请，等待管理员审核")));
        QVERIFY(!rig().row(club));
        QCOMPARE(rig().requests(chatPath(club), "GET"), 0);

        rig().pastThrottle();
        const JoinChatResult again = QCoro::waitFor(list()->joinChatFromServer(_group));
        QVERIFY(again.success && !again.requiresApproval);
        QVERIFY(rig().waitUntil([&] { return listRequests() == loads + 1; }));
        QCOMPARE(rig().state().regularChats.size(), 2);

        server().store().chat(club)->joinApproval = false;
        const JoinChatResult joined = QCoro::waitFor(list()->joinChatFromServer(club));
        QVERIFY(joined.success);
        QCOMPARE(rig().state().regularChats.first().id, club); // before the (throttled) reload
        QCOMPARE(rig().row(club)->type, ChatItemType::group);

        const JoinChatResult refused = QCoro::waitFor(list()->joinChatFromServer(QStringLiteral("no-such-chat")));
        QVERIFY(!refused.success && refused.error);
    }

    // The user's own send moves the row to the top of its section.
    void updateLastMessage() {
        server().store().chat(_private)->member(rig().alice.id)->pinned = true;
        const QString other = server().createGroup(rig().bob.id, {rig().alice.id}, QStringLiteral("Other"));
        server().addMessage(other, rig().bob.id, QStringLiteral("x"));
        server().store().chat(other)->member(rig().alice.id)->pinned = true;
        rig().load();
        QCOMPARE(rig().ids(rig().state().pinnedChats), (QStringList{other, _private}));
        const ChatListState before = rig().state();
        list()->updateLastMessage(QStringLiteral("unknown"), QStringLiteral("x"), MessageContentType::text);
        QCOMPARE(rig().state().pinnedChats.constData(), before.pinnedChats.constData());
        list()->updateLastMessage(_private, QStringLiteral("[图片]"), MessageContentType::photo);
        QCOMPARE(rig().ids(rig().state().pinnedChats), (QStringList{_private, other}));
        QCOMPARE(rig().ids(rig().state().regularChats), rig().ids(before.regularChats));
        const ChatItem &row = *rig().row(_private);
        QVERIFY(row.isSentByMe && !row.lastMessageSender);
        QCOMPARE(row.lastMessageType, std::optional(MessageContentType::photo));
        QCOMPARE(row.lastMessageTime, std::optional(rig().sched->now()));
    }

    // Logout discards the list: the next read is a fresh, empty list, and the
    // store holds nothing of the account.
    void logoutGivesFreshEmptyList() {
        rig().load();
        rig().settle();
        auto old = list();
        QCOMPARE(old->state().regularChats.size(), 2);
        QCoro::waitFor(rig().c->read(authServiceProvider)->logout());
        QVERIFY(old->isDisposed());
        auto fresh = list();
        QVERIFY(fresh != old);
        QVERIFY(!fresh->state().isInitialized && fresh->state().regularChats.isEmpty());
        QVERIFY(storedChats().isEmpty());
        QCoro::waitFor(fresh->initialize()); // signed out: the server refuses, nothing comes back
        QVERIFY(fresh->state().regularChats.isEmpty());
    }
};

LIRUNE_TEST_MAIN(ChatListTest)
#include "chat_list_test.moc"
