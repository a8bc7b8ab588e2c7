// The chat list's pushes from the test backend: new messages with unread
// counting, ordering, sound and system notification; new chats, edits,
// membership changes, presence and profile changes, and what each discards
// of the chat detail providers.
#include "chat_list_rig.h"
#include "core/services/notification_sound_service.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/mute_status_provider.h"
#include "core/services/storage/models/chat_model.h"
#include "server/domain.h"
#include "test_main.h"

using namespace lirune;
using testserver::TestServer;

// Each test lets the server write or push something for alice, waits until her list shows the
// result, then checks rows, counts, requests and alerts. The chats exist on the server before a
// test starts, but the list knows them only after the test calls load(), so flags a load should
// bring are set before it. Messages added with a trailing true are the ones sent on as pushes;
// those without it are only found by a load.
class ChatListPushTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;
    QString _private; // alice and bob
    QString _group;   // "Team": alice, bob, carol
    QString _pinned;  // "Top": bob's group, pinned by alice

    test::ChatListRig &rig() { return *_rig; }
    TestServer &server() { return _rig->server(); }
    test::FakePlatform &platform() { return _rig->platform(); }

    // The three chats with a message each, loaded: regular Team then Bob, pinned Top.
    void makeChats() {
        // The order of these messages sets the order of the rows: "newer" comes after "old", so
        // Team stands above Bob's chat. Tests count on the private chat being last, since its move
        // to the top then shows.
        _private = server().createPrivateChat(rig().alice.id, rig().bob.id);
        server().addMessage(_private, rig().bob.id, QStringLiteral("old"));
        _group = server().createGroup(rig().alice.id, {rig().bob.id, rig().carol.id}, QStringLiteral("Team"));
        server().addMessage(_group, rig().carol.id, QStringLiteral("newer"));
        _pinned = server().createGroup(rig().bob.id, {rig().alice.id}, QStringLiteral("Top"));
        server().addMessage(_pinned, rig().bob.id, QStringLiteral("pinned one"));
        // Written straight into the server's store, with no push, so the list learns of it at its
        // next load.
        member(_pinned).pinned = true;
    }
    // Alice's own membership record, as a reference into the server's store: writing to it changes
    // what the next load returns. The chat must exist and have alice as a member, as neither
    // lookup is checked.
    testserver::Member &member(const QString &chatId) {
        return *server().store().chat(chatId)->member(rig().alice.id);
    }
    // Counts fetches of the chat's details alone. Requests for its members or mute states have
    // longer paths and do not add to it: memberRemoved reads details and members and still expects
    // 1.
    int detailRequests(const QString &chatId) { return rig().requests(QStringLiteral("/chat/") + chatId, "GET"); }

private Q_SLOTS:
    // Runs once for the whole class, so all tests use one open database while each gets a rig of
    // its own.
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    // Runs before each test and each data row. When start() fails, QVERIFY leaves here before the
    // chats are made and Qt Test skips the test body.
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(rig().start());
        makeChats();
    }
    // Runs after a failed check too. By then the test function has returned, so the providers it
    // watched through local variables are released before the rig goes.
    void cleanup() { _rig.reset(); }

    // The last two columns are the expected results and do not follow each other: an open chat
    // keeps its count but still alerts, a muted one counts but stays quiet, and only the user's
    // own message does neither.
    void newMessage_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("unreadRise");
        QTest::addColumn<bool>("alerts");
        QTest::newRow("other, closed") << false << false << false << false << 1 << true;
        QTest::newRow("other, open") << false << true << false << false << 0 << true;
        QTest::newRow("other, muted") << false << false << true << false << 1 << false;
        QTest::newRow("other, muted, open") << false << true << true << false << 0 << false;
        QTest::newRow("other, pinned") << false << false << false << true << 1 << true;
        QTest::newRow("own") << true << false << false << false << 0 << false;
        QTest::newRow("own, pinned, open") << true << true << false << true << 0 << false;
    }
    // A message in the private chat: preview, time, sender and kind change,
    // the row goes first in its section, the unread count rises unless the
    // message is the user's own or the chat is open, and unmuted chats of
    // others alert (open or not).
    void newMessage() {
        QFETCH(bool, own);
        QFETCH(bool, open);
        QFETCH(bool, muted);
        QFETCH(bool, pinned);
        QFETCH(int, unreadRise);
        QFETCH(bool, alerts);
        // Both flags must be set before the load, which carries them into the row; the pinned
        // cases then start with the private chat beside Top in the pinned section.
        member(_private).muted = muted;
        member(_private).pinned = pinned;
        rig().load();
        // A copy, not the pointer row() gives: the push changes the list's row, and the old values
        // are needed for the comparison afterwards.
        const ChatItem before = *rig().row(_private);
        // The one unread message is bob's "old" from makeChats, so a rise of 1 ends at 2.
        QCOMPARE(before.unreadCount, 1);
        const QStringList regularBefore = rig().ids(rig().state().regularChats);
        // Set after the load and before the push, as the count depends on which chat is active
        // when the message arrives.
        if (open) rig().list()->activeChatId = _private;

        const auto &sender = own ? rig().alice : rig().bob;
        // The returned message holds the server's created_at, against which the row's time is
        // compared below, so no clock of the test is involved.
        const Json sent = server().addMessage(_private, sender.id, QStringLiteral("hi there"), true);
        QVERIFY(rig().waitUntil([&] { return rig().row(_private)->lastMessage == QStringLiteral("hi there"); }));

        const ChatItem after = *rig().row(_private);
        QCOMPARE(after.unreadCount, before.unreadCount + unreadRise);
        QCOMPARE(after.isSentByMe, own);
        QCOMPARE(after.lastMessageSender, std::optional<QString>(own ? QStringLiteral("Alice") : QStringLiteral("Bob")));
        QCOMPARE(after.lastMessageType, std::optional(MessageContentType::text));
        QCOMPARE(after.lastMessageTime, Timestamp::parseIso8601(QString::fromStdString(sent["created_at"].get<std::string>())));
        const ChatListState &s = rig().state();
        // Going first means first in its own section. A pinned private chat passes Top and leaves
        // the regular rows alone; an unpinned one passes Team, and the pinned section still holds
        // just Top.
        if (pinned) {
            QCOMPARE(s.pinnedChats.first().id, _private);
            QCOMPARE(rig().ids(s.regularChats), regularBefore);
        } else {
            QCOMPARE(s.regularChats.first().id, _private);
            QCOMPARE(s.pinnedChats.size(), 1);
        }

        // Whole lists are compared, so a second sound for the same message would fail as well as a
        // missing one. No further wait comes before this: the alert has to be given by the time
        // the new text was seen.
        QCOMPARE(platform().sound->played, alerts ? QStringList{QStringLiteral("sounds/crisp.mp3")} : QStringList{});
        QCOMPARE(platform().notifier->shown.size(), alerts ? 1 : 0);
        // The quiet cases leave the list of notifications empty, and first() needs an element.
        if (alerts) {
            const auto &n = platform().notifier->shown.first();
            QCOMPARE(n.title, QStringLiteral("Bob"));
            QCOMPARE(n.body, QStringLiteral("hi there"));
            QCOMPARE(n.payload, _private);
        }
        // The row reaches the stored records after the push.
        rig().settle();
        // Exactly one record must match the id: the push has to update the stored chat, not add a
        // second record for it.
        const auto stored = test::waitDb(
            localDatabase().chatModels().findAll(Query<ChatModel>().filter(ChatModelQueryFilter::idEqualTo(_private))));
        QVERIFY(stored.ok() && stored->size() == 1);
        QCOMPARE(stored->first().lastMessage, std::optional<QString>(QStringLiteral("hi there")));
    }

    // The cases differ in how the set of rows changes between the first push and the last, which
    // is when positions remembered from the first would no longer fit.
    void messageAfterRowsCameAndWentMovesOneRow_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a group created here") << QStringLiteral("create");
        QTest::newRow("a chat brought by a load") << QStringLiteral("load");
        QTest::newRow("a chat removed") << QStringLiteral("remove");
    }
    // Rows came into the list or left it after a message had moved a row: a
    // message for a chat of the list is told as its one row going first in
    // its section, from where it stood.
    void messageAfterRowsCameAndWentMovesOneRow() {
        QFETCH(QString, change);
        rig().load();
        // The texts used for one chat must differ, or the wait would end on the earlier message.
        // The result is returned rather than checked here because QVERIFY leaves only the function
        // it stands in, and the test itself must stop.
        const auto pushTo = [&](const QString &chatId, const QString &text) {
            server().addMessage(chatId, rig().carol.id, text, true);
            return rig().waitUntil([&] { return rig().row(chatId) && rig().row(chatId)->lastMessage == text; });
        };
        // Moves a row before the set of rows changes, so the later message meets a list that has
        // already handled one.
        QVERIFY(pushTo(_group, QStringLiteral("first")));

        QString pushed = _group;
        if (change == QLatin1String("create")) {
            const auto created =
                QCoro::waitFor(rig().list()->createGroupFromServer(QStringLiteral("New"), {rig().carol.idText()}));
            QVERIFY(created);
            pushed = created->id;
        } else if (change == QLatin1String("load")) {
            // This message has no trailing true, so the preview reaches the list by the load that
            // follows, not by a push.
            pushed = server().createGroup(rig().carol.id, {rig().alice.id}, QStringLiteral("Loaded"));
            server().addMessage(pushed, rig().carol.id, QStringLiteral("loaded"));
            rig().load();
            QVERIFY(rig().row(pushed));
        } else {
            // Here the chat pushed later stays Team. With the private chat gone the rows are Top
            // and Team, so from and to are both 1: a row already in first place is still told as a
            // one-row change.
            rig().list()->removeChat(_private);
        }
        // Lets the work begun by the creation, load or removal finish, so that the order noted
        // below is not changed by it later.
        rig().settle();
        // Puts Team above the row that came in, so that row has a real way to go. With the order
        // Top, Team, Loaded, Bob, from is 2 and to is 1.
        if (pushed != _group) QVERIFY(pushTo(_group, QStringLiteral("above it")));
        QStringList order = rig().ids(rig().state().allChats());
        const int from = int(order.indexOf(pushed));
        // Positions count through both sections, pinned rows first, so the number of pinned rows
        // is the index of the first regular row.
        const int to = int(rig().state().pinnedChats.size());
        // Also catches a missing row, for which indexOf gives -1, before move() is called with
        // that index.
        QVERIFY(from >= to);
        order.move(from, to);

        QVERIFY(pushTo(pushed, QStringLiteral("to the top")));
        // Read directly after the awaited push, since any later change to the list would take the
        // place of this one.
        const ChatListChange &told = rig().list()->lastChange();
        QVERIFY(told.isOneRow());
        QCOMPARE(told.chatId, pushed);
        QCOMPARE(told.from, from);
        QCOMPARE(told.to, to);
        QCOMPARE(rig().ids(rig().state().allChats()), order);
    }

    // A step is an operation and a chat name. p0 and p1 are the pinned chats, r0 to r9 the regular
    // ones; remove and add steps are written for regular chats only, as the expected lists below
    // assume.
    void rowsAcrossManyPushes_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("deep rows to the top, one after another")
            << QStringList{"push r0", "push r0", "push r4", "push r9", "push r1", "push r0"};
        QTest::newRow("pinned and regular rows in turn")
            << QStringList{"push p0", "push r2", "push p1", "push p0", "push r2", "push r8"};
        // After "add r3" the row is first among the regular ones, so the push that follows moves
        // it from its place to the same place. r9 is removed without ever having been pushed.
        QTest::newRow("a chat removed and added again")
            << QStringList{"push r3", "remove r3", "add r3", "push r3", "push r6", "remove r9", "push r0", "push r3"};
    }
    // Messages for chats of a longer list, deep or on top, pinned or not,
    // with chats leaving and coming back in between: each message moves its
    // chat's one row first in its section, the other rows keep their order,
    // the row an id looks up is the row the lists hold, and the unread total
    // follows the rows' counts.
    void rowsAcrossManyPushes() {
        QFETCH(QStringList, steps);
        QHash<QString, QString> chats;
        for (int i = 0; i < 12; ++i) {
            // The first two chats are pinned: i = 0 and 1 give p0 and p1, i = 2 gives r0 and i =
            // 11 gives r9.
            const bool pinned = i < 2;
            const QString name = pinned ? QStringLiteral("p%1").arg(i) : QStringLiteral("r%1").arg(i - 2);
            const QString id = server().createGroup(rig().carol.id, {rig().alice.id}, name);
            server().addMessage(id, rig().carol.id, QStringLiteral("first"));
            member(id).pinned = pinned;
            chats.insert(name, id);
        }
        rig().load();
        // From here on these two lists are the expected order. Each step is applied to them by
        // hand and the provider's rows are compared with them, so an error in one step shows at
        // that step.
        QStringList pinned = rig().ids(rig().state().pinnedChats);
        QStringList regular = rig().ids(rig().state().regularChats);
        // Twelve chats from the loop and three from makeChats: 3 pinned rows and 12 regular ones.
        QCOMPARE(pinned.size() + regular.size(), 15);
        int sent = 0;
        for (const QString &step : steps) {
            const QString op = step.section(QLatin1Char(' '), 0, 0);
            const QString id = chats.value(step.section(QLatin1Char(' '), 1, 1));
            if (op == QLatin1String("push")) {
                // The running number keeps texts apart when one chat is pushed twice in a row;
                // with equal texts the second wait would end before its message had come.
                const QString text = QStringLiteral("message %1").arg(++sent);
                server().addMessage(id, rig().carol.id, text, true);
                QVERIFY2(rig().waitUntil([&] { return rig().row(id) && rig().row(id)->lastMessage == text; }),
                         qPrintable(step));
                const bool isPinned = pinned.contains(id);
                QStringList &section = isPinned ? pinned : regular;
                // Regular positions start after the pinned rows. With 3 pinned rows, a second
                // "push r0" in a row finds r0 first in its section and must be told as from 3 to
                // 3; pinned chats go to 0.
                const int offset = isPinned ? 0 : int(pinned.size());
                // Has to be taken before the move in the next line, after which the index within
                // the section is 0 for every pushed chat.
                const int from = offset + int(section.indexOf(id));
                section.move(section.indexOf(id), 0);
                const ChatListChange &told = rig().list()->lastChange();
                QVERIFY2(told.isOneRow() && told.chatId == id, qPrintable(step));
                QCOMPARE(told.from, from);
                QCOMPARE(told.to, offset);
            } else if (op == QLatin1String("remove")) {
                // Takes the row out of the list only. The chat and alice's membership remain on
                // the server, so the same id can come back and be pushed to again.
                rig().list()->removeChat(id);
                regular.removeAll(id);
            } else {
                // Carries the id of the chat already on the server, so the row that returns is the
                // one later messages are meant for.
                const Json inner = Json::object({{"id", id.toStdString()}, {"type", 2}, {"name", "again"}});
                QVERIFY(rig().pushAndWait(Json::object({{"type", "new_chat"}, {"message", inner}})));
                regular.prepend(id);
            }
            QCOMPARE(rig().ids(rig().state().pinnedChats), pinned);
            QCOMPARE(rig().ids(rig().state().regularChats), regular);
            // Addresses are compared, not contents: a lookup that kept its own copy of a row, or
            // pointed into an earlier list, would fail here even with equal values. The sections
            // are taken by pointer so that the loop itself copies nothing.
            for (const ChatRows *rows : {&rig().state().pinnedChats, &rig().state().regularChats})
                for (const ChatItem &row : *rows) QCOMPARE(rig().row(row.id), &row);
            // The unread total kept as rows change is the rows' counts added up.
            const qint64 total = rig().state().unreadTotal();
            QCOMPARE(rig().list()->unreadTotal(), total);
            // unreadTotal(id) is the total without that chat. With a total of 16 of which the row
            // holds 2, it must be 14; after a removal there is no row, nothing is taken off and
            // both totals agree.
            const ChatItem *row = rig().row(id);
            QCOMPARE(rig().list()->unreadTotal(id), total - (row ? ChatListState::unreadOf(*row) : 0));
        }
    }

    // A message for a chat without a row changes no row and alerts nobody;
    // the full load it starts brings the row with the server's preview.
    void newMessageOfUnknownChat() {
        rig().load();
        // A copy of the state as it was. Its last regular row is the private chat, whose count is
        // compared at the end to show that the load left it alone.
        const ChatListState before = rig().state();
        const int loads = rig().requests(QStringLiteral("/chat/list"));
        const QString fresh = server().createGroup(rig().bob.id, {rig().alice.id}, QStringLiteral("Fresh"));
        // Needed because the load above was just made: the refresh started by the message would
        // otherwise fall within the throttle time, and the request count would not rise.
        rig().pastThrottle();
        server().addMessage(fresh, rig().bob.id, QStringLiteral("welcome"), true);
        QVERIFY(rig().waitUntil([&] { return rig().requests(QStringLiteral("/chat/list")) == loads + 1; }));
        QVERIFY(rig().waitUntil([&] { return rig().row(fresh) != nullptr; }));
        QCOMPARE(rig().row(fresh)->lastMessage, std::optional<QString>(QStringLiteral("welcome")));
        // The row came with a load, and loads do not alert, even though the chat now has a new
        // message from bob.
        QVERIFY(platform().sound->played.isEmpty());
        QVERIFY(platform().notifier->shown.isEmpty());
        QCOMPARE(rig().row(_private)->unreadCount, before.regularChats.last().unreadCount);
    }

    // A private chat is titled with the sender, the others with the chat's name. Only groups put
    // the sender before the text, as in "Bob: hi", and with the preview off each kind has its own
    // fixed text.
    void notificationBody_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sound");
        QTest::newRow("private") << "private" << true << "Bob" << "hi" << "sounds/crisp.mp3";
        QTest::newRow("private, no preview") << "private" << false << "Bob" << "您收到一条新消息" << "sounds/crisp.mp3";
        QTest::newRow("group") << "group" << true << "Team" << "Bob: hi" << "sounds/crisp.mp3";
        QTest::newRow("group, no preview") << "group" << false << "Team" << "您收到一条群消息" << "sounds/crisp.mp3";
        QTest::newRow("channel") << "channel" << true << "News" << "hi" << "sounds/crisp.mp3";
        QTest::newRow("channel, no preview") << "channel" << false << "News" << "频道有新消息" << "sounds/crisp.mp3";
    }
    // The body follows the chat's kind and the preview switch; the sound is
    // the selected one.
    void notificationBody() {
        QFETCH(QString, chat);
        QFETCH(bool, preview);
        // Made for every case, not just the channel ones, and before the load, so that its row is
        // in the list when the message comes: a chat without a row would not alert.
        const QString news = server().createChannel(rig().bob.id, QStringLiteral("News"), {rig().alice.id});
        rig().load();
        auto sounds = rig().c->read(notificationSoundServiceProvider);
        // The settings are copied, changed in one field and saved whole, which leaves the selected
        // sound as it was. The save is awaited so that the message cannot be handled with the old
        // switch.
        NotificationSoundSettings settings = sounds->state();
        settings.showPreview = preview;
        QCoro::waitFor(sounds->saveSettings(settings));
        const QString chatId = chat == QLatin1String("private") ? _private : chat == QLatin1String("group") ? _group : news;
        server().addMessage(chatId, rig().bob.id, QStringLiteral("hi"), true);
        QVERIFY(rig().waitUntil([&] { return platform().notifier->shown.size() == 1; }));
        const auto &n = platform().notifier->shown.first();
        QTEST(n.title, "title");
        QTEST(n.body, "body");
        QFETCH(QString, sound);
        QCOMPARE(platform().sound->played, QStringList{sound});
    }

    // Missing fields have defaults: no type gives a private chat, no name gives a fixed text. A
    // type of 7 is taken as a channel just like 3. For the cases that add nothing, the kind, name
    // and avatar columns are not compared.
    void newChat_data() {
        QTest::addColumn<Json>("inner");
        QTest::addColumn<bool>("added");
        QTest::addColumn<ChatItemType>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        Json full = Json::object({{"id", "n-1"}, {"type", 2}, {"name", "Club"}, {"avatar", "/uploads/club.png"}});
        QTest::newRow("group") << full << true << ChatItemType::group << "Club" << "/uploads/club.png";
        QTest::newRow("no type, no name") << Json::object({{"id", "n-2"}}) << true << ChatItemType::private_ << "未知" << "";
        QTest::newRow("type 3") << Json::object({{"id", "n-3"}, {"type", 3}, {"name", "C"}}) << true
                                << ChatItemType::channel << "C" << "";
        QTest::newRow("type 7") << Json::object({{"id", "n-4"}, {"type", 7}, {"name", "D"}}) << true
                                << ChatItemType::channel << "D" << "";
        QTest::newRow("already listed") << Json::object({{"type", 2}, {"name", "Again"}}) << false
                                        << ChatItemType::group << "Team" << "";
        QTest::newRow("no id") << Json::object({{"type", 2}, {"name", "Nobody"}}) << false << ChatItemType::group << ""
                               << "";
    }
    // A new chat goes first among the regular rows, neither stored nor
    // subscribed; an id already listed or missing changes nothing.
    void newChat() {
        QFETCH(Json, inner);
        QFETCH(bool, added);
        rig().load();
        // Qt Test calls the data function once before init() runs for the rows, so the id of this
        // rig's group cannot be in the table and is put in here.
        if (QByteArray(QTest::currentDataTag()) == "already listed") inner["id"] = _group.toStdString();
        const QStringList before = rig().ids(rig().state().regularChats);
        const QStringList subscribed = server().subscriptions(rig().alice.id);
        // Waits for the push to be handled; without that, the cases that expect no change would
        // pass before anything had arrived.
        QVERIFY(rig().pushAndWait(Json::object({{"type", "new_chat"}, {"message", inner}})));
        if (!added) {
            QCOMPARE(rig().ids(rig().state().regularChats), before);
            return;
        }
        QCOMPARE(rig().state().regularChats.size(), before.size() + 1);
        const ChatItem &row = rig().state().regularChats.first();
        QCOMPARE(row.id, QString::fromStdString(inner["id"].get<std::string>()));
        QTEST(row.type, "kind");
        QTEST(row.name, "name");
        QFETCH(QString, avatar);
        // The avatar comes as a server path and is kept as a full media URL. A row without one may
        // hold no value or an empty one; both count as equal here.
        QCOMPARE(row.avatar.value_or(QString()), avatar.isEmpty() ? QString() : ApiConfig::getMediaUrl(avatar));
        QVERIFY(!row.lastMessageTime && !row.lastMessage);
        QCOMPARE(server().subscriptions(rig().alice.id), subscribed);
    }

    // An edit sets the preview of its chat in place; an edit of an unknown
    // chat changes nothing.
    void messageEdited() {
        rig().load();
        const QStringList order = rig().ids(rig().state().regularChats);
        // This copy shares its row storage with the provider's state and keeps it alive. Any new
        // list published meanwhile would have other storage, so the equal addresses below show
        // that none was, which comparing the ids alone could not.
        const ChatListState before = rig().state();
        QVERIFY(rig().pushAndWait(Json::object({{"type", "message_edited"}, {"chat_id", "nope"},
                                                {"msg_id", "m"}, {"new_content", "ghost"}})));
        QCOMPARE(rig().state().regularChats.constData(), before.regularChats.constData()); // nothing published
        // The message id is made up, yet the preview must change: the edit is applied by chat id
        // without matching the message. The unread count and the row's place stay, unlike with a
        // new message.
        server().push(rig().alice.id, Json::object({{"type", "message_edited"}, {"chat_id", _private.toStdString()},
                                                    {"msg_id", "any"}, {"new_content", "edited text"}}));
        QVERIFY(rig().waitUntil([&] { return rig().row(_private)->lastMessage == QStringLiteral("edited text"); }));
        QCOMPARE(rig().ids(rig().state().regularChats), order);
        QCOMPARE(rig().row(_private)->unreadCount, 1);
    }

    // The user removed from a chat loses its row; another member's removal
    // keeps the row and fetches the chat's details and members again.
    void memberRemoved() {
        rig().load();
        // Both are held to the end, because a discarded value is fetched again at once only while
        // something reads it.
        auto detail = rig().c->watch(chatDetailProvider, _group);
        auto members = rig().c->watch(chatMembersProvider, _group);
        QVERIFY(rig().waitUntil([&] { return !detail->isLoading() && !members->isLoading(); }));
        QCOMPARE(detailRequests(_group), 1);

        // Carol goes first and alice last, since the first half needs the row to remain. Team has
        // three members, so the list fetched again must have two.
        QVERIFY(server().removeMember(_group, rig().carol.id));
        QVERIFY(rig().waitUntil([&] { return detailRequests(_group) == 2; }));
        QVERIFY(rig().waitUntil([&] { return !members->isLoading() && members->value()->size() == 2; }));
        QVERIFY(rig().row(_group));

        QVERIFY(server().removeMember(_group, rig().alice.id));
        QVERIFY(rig().waitUntil([&] { return rig().row(_group) == nullptr; }));
        QVERIFY(test::logContains(QStringLiteral("[Chat] Member removed: chatId=") + _group + QStringLiteral(", userId=") +
                                  rig().alice.idText()));
    }

    // A dissolved chat is marked in memory and its details fetched again.
    void chatDissolved() {
        rig().load();
        auto detail = rig().c->watch(chatDetailProvider, _group);
        QVERIFY(rig().waitUntil([&] { return !detail->isLoading(); }));
        QVERIFY(server().dissolveChat(_group));
        // The mark is set on the row by the push, while the status checked next comes from the
        // second fetch of the details, so each is waited for on its own.
        QVERIFY(rig().waitUntil([&] { return rig().row(_group)->isDissolved; }));
        QVERIFY(rig().waitUntil([&] { return !detail->isLoading() && detail->value()->value().status == 2; }));
        QCOMPARE(detailRequests(_group), 2);
    }

    // Presence names the peer by numeric id (text): the peer's private chat
    // details are fetched again; a number where text is expected is a handler
    // error that changes nothing.
    void userStatus() {
        rig().load();
        auto detail = rig().c->watch(chatDetailProvider, _private);
        QVERIFY(rig().waitUntil([&] { return !detail->isLoading(); }));
        // Here the id goes in as a JSON number, the second time as text. As the refused push
        // changes nothing that could be waited for, the logged error shows that it has been
        // handled before the count is checked.
        server().push(rig().alice.id, Json::object({{"type", "user_status"}, {"user_id", rig().bob.id}, {"is_online", true}}));
        QVERIFY(rig().waitUntil([] { return test::logContains(QStringLiteral("[WS] Handler error for user_status")); }));
        QCOMPARE(detailRequests(_private), 1);
        server().push(rig().alice.id,
                      Json::object({{"type", "user_status"}, {"user_id", rig().bob.idText().toStdString()}, {"is_online", false}}));
        QVERIFY(rig().waitUntil([&] { return detailRequests(_private) == 2; }));
    }

    // A profile change of a user without a private chat only refreshes the list.
    void userUpdated() {
        rig().load();
        const int loads = rig().requests(QStringLiteral("/chat/list"));
        rig().pastThrottle();
        // Carol shares only the group with alice, so there is no private chat whose details would
        // need fetching.
        server().push(rig().alice.id, Json::object({{"type", "user_updated"}, {"user_id", rig().carol.idText().toStdString()}}));
        QVERIFY(rig().waitUntil([&] { return rig().requests(QStringLiteral("/chat/list")) == loads + 1; }));
        QVERIFY(rig().waitUntil([&] { return !rig().state().isSilentLoading; }));
        QCOMPARE(detailRequests(_private), 0);
    }

    // A member's mute change fetches that member's mute state and the members
    // again; the state of another member stays.
    void memberMuteStatusChanged() {
        rig().load();
        auto carol = rig().c->watch(myMuteStatusProvider, MuteStatusKey{_group, rig().carol.idText()});
        auto bob = rig().c->watch(myMuteStatusProvider, MuteStatusKey{_group, rig().bob.idText()});
        auto members = rig().c->watch(chatMembersProvider, _group);
        const QString path = QStringLiteral("/chat/") + _group + QStringLiteral("/mute-status");
        // Two requests, one for each member's state, are the base for the count below, so all
        // three values must have arrived before the change is made.
        QVERIFY(rig().waitUntil([&] {
            return rig().requests(path) == 2 && !carol->isLoading() && !bob->isLoading() && !members->isLoading();
        }));
        QCOMPARE(carol->value()->value().isMuted, false);
        QVERIFY(server().setMemberMuted(_group, rig().carol.id, true));
        QVERIFY(rig().waitUntil([&] { return !carol->isLoading() && carol->value()->value().isMuted; }));
        // Two first fetches and one more for carol. A fetch for bob as well would make it 4.
        QCOMPARE(rig().requests(path), 3);
        const QString membersPath = QStringLiteral("/chat/") + _group + QStringLiteral("/members");
        QVERIFY(rig().waitUntil([&] { return rig().requests(membersPath) == 2; }));
        QVERIFY(!bob->value()->value().isMuted);
    }

    // Chat changes reload the list; a recall refreshes it quietly; a role
    // change fetches the details and members again.
    void chatChangesReload() {
        rig().load();
        auto detail = rig().c->watch(chatDetailProvider, _group);
        QVERIFY(rig().waitUntil([&] { return !detail->isLoading(); }));
        // Taken after the first load, so the checks count only the requests the pushes cause. The
        // details go from 1 for the watch to 2 after the chat update and 3 after the role change.
        const int loads = rig().requests(QStringLiteral("/chat/list"));
        rig().pastThrottle();
        server().push(rig().alice.id, Json::object({{"type", "chat_update"}, {"chat_id", _group.toStdString()}}));
        QVERIFY(rig().waitUntil([&] { return rig().requests(QStringLiteral("/chat/list")) == loads + 1; }));
        QVERIFY(rig().waitUntil([&] { return detailRequests(_group) == 2; }));
        // The reload has to end before the throttle time is passed again, so that the recall's
        // refresh is a request of its own.
        QVERIFY(rig().waitUntil([&] { return !rig().state().isLoading; }));

        rig().pastThrottle();
        server().push(rig().alice.id, Json::object({{"type", "message_revoked"}, {"chat_id", _group.toStdString()}, {"msg_id", "m"}}));
        QVERIFY(rig().waitUntil([&] { return rig().requests(QStringLiteral("/chat/list")) == loads + 2; }));
        QVERIFY(server().setMemberRole(_group, rig().bob.id, 2));
        QVERIFY(rig().waitUntil([&] { return detailRequests(_group) == 3; }));
    }

    // After dispose no push reaches the chat list.
    void disposedListHearsNothing() {
        rig().load();
        // Holding the provider here keeps its state readable after the invalidation below has
        // disposed it.
        auto old = rig().list();
        const ChatListState before = old->state();
        rig().c->invalidate(chatListProvider);
        server().addMessage(_private, rig().bob.id, QStringLiteral("late"), true);
        QVERIFY(rig().pushAndWait(Json::object({{"type", "new_chat"}, {"message", Json::object({{"id", "n-9"}})}})));
        // Aimed at Team because it is the first regular row, the one whose mark is checked below.
        QVERIFY(rig().pushAndWait(Json::object({{"type", "chat_dissolved"}, {"chat_id", _group.toStdString()}})));
        // With nothing expected to happen there is no condition to wait for, so everything pending
        // is run out before the old state is compared.
        rig().settle();
        QCOMPARE(rig().ids(old->state().regularChats), rig().ids(before.regularChats));
        QVERIFY(!old->state().regularChats.first().isDissolved);
        QVERIFY(platform().sound->played.isEmpty());
        QVERIFY(platform().notifier->shown.isEmpty());
    }
};

LIRUNE_TEST_MAIN(ChatListPushTest)
#include "chat_list_push_test.moc"
