// Chat list rows: the server row and stored record conversions, the preview
// of a pushed message, the time label, equality, the state's lists and the
// rows they hold by pointer.
#include "core/json/json.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/user_chat.h"
#include "core/services/storage/models/chat_model.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/chat_list_state.h"
#include "test_main.h"

#include <ctime>

using namespace lirune;

namespace {

// The smallest server row that the tests need. The extra fields are copied in last, so a test can
// add a field or override one of these.
UserChat row(Json extra = Json::object()) {
    Json j = Json::object();
    j["id"] = "7";
    j["chat_id"] = "c-1";
    for (auto &[k, v] : extra.items()) j[k] = v;
    return UserChat::fromJson(j);
}

Message message(qint64 type, std::optional<std::string> text) {
    Json content = Json::object();
    // No text leaves the "text" key out of the content altogether, which is a different case from
    // an empty string.
    if (text) content["text"] = *text;
    Json j = Json::object();
    j["msg_id"] = "m-1";
    j["chat_id"] = "c-1";
    j["sender_id"] = "u-bob";
    j["type"] = type;
    j["content"] = content;
    return Message::fromJson(j);
}

// A local wall-clock time (the tests run with a zone without daylight saving).
Timestamp local(int y, int mo, int d, int h, int mi, int s = 0) {
    return Timestamp::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

} // namespace

class ChatItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The time labels depend on the local zone. It is fixed before the first test, and tzset
        // makes the C library take up the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void lastMessageKindOfServerRow_data() {
        // A null Json in this column means that the field is left out of the row, not that null is
        // sent.
        QTest::addColumn<Json>("code");
        QTest::addColumn<std::optional<MessageContentType>>("kind");
        // No code gives no kind at all, whereas code 0 below gives text: a chat without a last
        // message stays distinguishable from one with a text message.
        QTest::newRow("absent") << Json() << std::optional<MessageContentType>();
        QTest::newRow("0") << Json(0) << std::optional(MessageContentType::text);
        QTest::newRow("1") << Json(1) << std::optional(MessageContentType::text);
        QTest::newRow("2") << Json(2) << std::optional(MessageContentType::photo);
        QTest::newRow("3") << Json(3) << std::optional(MessageContentType::video);
        QTest::newRow("4") << Json(4) << std::optional(MessageContentType::voice);
        QTest::newRow("5") << Json(5) << std::optional(MessageContentType::file);
        QTest::newRow("6") << Json(6) << std::optional(MessageContentType::sticker);
        QTest::newRow("7") << Json(7) << std::optional(MessageContentType::location);
        // Codes without a kind of their own, here 8, 9, 14 and 99, are taken as text, so a code
        // the client does not know still makes a usable row.
        QTest::newRow("8") << Json(8) << std::optional(MessageContentType::text);
        QTest::newRow("9") << Json(9) << std::optional(MessageContentType::text);
        QTest::newRow("10") << Json(10) << std::optional(MessageContentType::contact);
        QTest::newRow("11") << Json(11) << std::optional(MessageContentType::call);
        QTest::newRow("12") << Json(12) << std::optional(MessageContentType::redPacket);
        QTest::newRow("13") << Json(13) << std::optional(MessageContentType::transfer);
        QTest::newRow("14") << Json(14) << std::optional(MessageContentType::text);
        QTest::newRow("99") << Json(99) << std::optional(MessageContentType::text);
    }
    void lastMessageKindOfServerRow() {
        QFETCH(Json, code);
        QFETCH(std::optional<MessageContentType>, kind);
        Json extra = Json::object();
        if (!code.is_null()) extra["last_msg_type"] = code;
        QCOMPARE(ChatItem::fromUserChat(row(extra), std::nullopt, Timestamp()).lastMessageType, kind);
    }

    void chatKindAndDissolvedOfServerRow_data() {
        QTest::addColumn<Json>("type");
        QTest::addColumn<Json>("status");
        QTest::addColumn<ChatItemType>("kind");
        QTest::addColumn<bool>("dissolved");
        // The type defaults to a private chat. Of the states tried here, 2 marks a chat as
        // dissolved, while 0, 1, 3 and a missing status do not.
        QTest::newRow("no type") << Json() << Json(1) << ChatItemType::private_ << false;
        QTest::newRow("type 0") << Json(0) << Json() << ChatItemType::private_ << false;
        QTest::newRow("group") << Json(2) << Json(2) << ChatItemType::group << true;
        QTest::newRow("channel") << Json(3) << Json(3) << ChatItemType::channel << false;
        // An unknown type code falls back to a private chat, just as a missing one does.
        QTest::newRow("type 4") << Json(4) << Json(0) << ChatItemType::private_ << false;
    }
    void chatKindAndDissolvedOfServerRow() {
        QFETCH(Json, type);
        QFETCH(Json, status);
        Json extra = Json::object();
        if (!type.is_null()) extra["type"] = type;
        if (!status.is_null()) extra["status"] = status;
        const ChatItem item = ChatItem::fromUserChat(row(extra), std::nullopt, Timestamp());
        QTEST(item.type, "kind");
        QTEST(item.isDissolved, "dissolved");
        QCOMPARE(item.name, QStringLiteral("未知")); // the server gave no name
    }

    // The last sender is compared with the signed-in user's numeric id.
    void sentByMe_data() {
        QTest::addColumn<Json>("senderId");
        QTest::addColumn<std::optional<QString>>("me");
        QTest::addColumn<bool>("mine");
        QTest::newRow("same id") << Json("10001") << std::optional<QString>(QStringLiteral("10001")) << true;
        // The sender id may arrive as a number or as a string; both must match the signed-in id,
        // which is held as a string.
        QTest::newRow("numeric on the wire") << Json(10001) << std::optional<QString>(QStringLiteral("10001")) << true;
        QTest::newRow("another user") << Json("10002") << std::optional<QString>(QStringLiteral("10001")) << false;
        QTest::newRow("signed out") << Json("10001") << std::optional<QString>() << false;
        // The ids are equal, yet the message is not the user's own: "0" stands for an unknown
        // sender and must not match anyone.
        QTest::newRow("unknown sender 0") << Json("0") << std::optional<QString>(QStringLiteral("0")) << false;
    }
    void sentByMe() {
        QFETCH(Json, senderId);
        QFETCH(std::optional<QString>, me);
        Json extra = Json::object();
        extra["last_msg_sender_id"] = senderId;
        QTEST(ChatItem::fromUserChat(row(extra), me, Timestamp()).isSentByMe, "mine");
    }

    // A red packet has no stored kind: it comes back from the store as text
    // with its preview text unchanged; the member count is stored only when known.
    void storedRecordRoundTrip() {
        Json extra = Json::object();
        extra["last_msg_type"] = 12;
        extra["last_msg_text"] = "[红包]";
        extra["last_msg_time"] = "2026-01-01T08:00:00Z";
        // A number on the wire that has to come out as the string "42" in the stored record's
        // peerUserId, and return from there as the item's targetId.
        extra["target_id"] = 42;
        extra["is_pinned"] = true;
        extra["unread_count"] = 3;
        // Passed in as the time of loading. The row carries no creation time of its own, so the
        // item takes this one.
        const Timestamp loaded = Timestamp::fromMillis(1767225600000);
        const ChatItem item = ChatItem::fromUserChat(row(extra), std::nullopt, loaded);
        QCOMPARE(item.createdAt, loaded);
        // The argument becomes the record's updatedAt. It differs from the creation time by 5 so
        // that mixing the two up would be noticed.
        const ChatModel stored = item.toChatModel(loaded + 5);
        QCOMPARE(stored.lastMessageType, MessageType::text);
        // Without a member list the count is unknown and stays unset, so that it is not stored as
        // a real zero.
        QCOMPARE(stored.memberCount, std::optional<qint64>());
        QCOMPARE(stored.peerUserId, std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(stored.updatedAt, loaded + 5);
        const ChatItem back = ChatItem::fromChatModel(stored);
        // The kind is lost in the store, the text is not: the list still shows "[红包]" after a
        // restart, though the row now counts as text.
        QCOMPARE(back.lastMessageType, std::optional(MessageContentType::text));
        QCOMPARE(back.lastMessage, std::optional<QString>(QStringLiteral("[红包]")));
        QCOMPARE(back.lastMessageTime, item.lastMessageTime);
        QCOMPARE(back.targetId, item.targetId);
        QVERIFY(back.isPinned && back.unreadCount == 3);

        // With one member known the count is stored as 1. The copy keeps the other fields of the
        // item, so its time can then be cleared to test the substitute.
        ChatItem channel = item;
        channel.members = QStringList{QStringLiteral("me")};
        QCOMPARE(channel.memberCount(), 1);
        QCOMPARE(channel.toChatModel(loaded).memberCount, std::optional<qint64>(1));
        channel.lastMessageTime.reset();
        QCOMPARE(channel.toChatModel(loaded).lastMessageTime, std::optional(loaded)); // stands in for a missing time
    }

    void kindOfStoredRecord_data() {
        QTest::addColumn<MessageType>("stored");
        QTest::addColumn<MessageContentType>("kind");
        QTest::newRow("text") << MessageType::text << MessageContentType::text;
        QTest::newRow("image") << MessageType::image << MessageContentType::photo;
        // Audio and voice are separate stored kinds: voice keeps its kind in the list, while audio
        // is shown as text, like a system message.
        QTest::newRow("audio") << MessageType::audio << MessageContentType::text;
        QTest::newRow("voice") << MessageType::voice << MessageContentType::voice;
        QTest::newRow("system") << MessageType::system << MessageContentType::text;
        QTest::newRow("call") << MessageType::call << MessageContentType::call;
        QTest::newRow("contact") << MessageType::contact << MessageContentType::contact;
    }
    void kindOfStoredRecord() {
        QFETCH(MessageType, stored);
        QFETCH(MessageContentType, kind);
        ChatModel m;
        m.id = QStringLiteral("c-1");
        m.lastMessageType = stored;
        // fromChatModel sets a kind even for a record in which only the id and the type are filled
        // in.
        QCOMPARE(ChatItem::fromChatModel(m).lastMessageType, std::optional(kind));
    }

    void previewOfPushedMessage_data() {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<std::optional<std::string>>("text");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<MessageContentType>("kind");
        using T = std::optional<std::string>;
        QTest::newRow("text") << qint64(1) << T("hi") << QStringLiteral("hi") << MessageContentType::text;
        QTest::newRow("empty text") << qint64(1) << T() << QStringLiteral("[消息]") << MessageContentType::text;
        // For a photo the fixed label wins over the caption. A location does the same, but a
        // sticker or a call shows its own text when it has one.
        QTest::newRow("image with caption") << qint64(2) << T("cap") << QStringLiteral("[图片]") << MessageContentType::photo;
        QTest::newRow("video") << qint64(3) << T() << QStringLiteral("[视频]") << MessageContentType::video;
        QTest::newRow("voice") << qint64(4) << T() << QStringLiteral("[语音]") << MessageContentType::voice;
        QTest::newRow("file") << qint64(5) << T() << QStringLiteral("[文件]") << MessageContentType::file;
        QTest::newRow("sticker") << qint64(6) << T() << QStringLiteral("[表情]") << MessageContentType::sticker;
        QTest::newRow("sticker text") << qint64(6) << T("😀") << QStringLiteral("😀") << MessageContentType::sticker;
        QTest::newRow("location") << qint64(7) << T("x") << QStringLiteral("[位置]") << MessageContentType::location;
        QTest::newRow("8") << qint64(8) << T("eight") << QStringLiteral("eight") << MessageContentType::text;
        QTest::newRow("contact") << qint64(10) << T() << QStringLiteral("[联系人名片]") << MessageContentType::contact;
        QTest::newRow("call") << qint64(11) << T() << QStringLiteral("[通话]") << MessageContentType::call;
        QTest::newRow("call summary") << qint64(11) << T("通话时长 00:12") << QStringLiteral("通话时长 00:12")
                                      << MessageContentType::call;
        // The text of a red packet or transfer is a JSON payload and must not reach the list, so
        // the label is used even though text is present.
        QTest::newRow("red packet") << qint64(12) << T("{}") << QStringLiteral("[红包]") << MessageContentType::redPacket;
        QTest::newRow("transfer") << qint64(13) << T("{}") << QStringLiteral("[转账]") << MessageContentType::transfer;
        // A code without a label of its own shows its text, and "[消息]" when there is none; the
        // kind is text either way.
        QTest::newRow("album caption") << qint64(20) << T("trip") << QStringLiteral("trip") << MessageContentType::text;
        QTest::newRow("album") << qint64(20) << T() << QStringLiteral("[消息]") << MessageContentType::text;
        QTest::newRow("code 0") << qint64(0) << T() << QStringLiteral("[消息]") << MessageContentType::text;
        QTest::newRow("code 150") << qint64(150) << T("x") << QStringLiteral("x") << MessageContentType::text;
        // The text of a type 99 message may be JSON. Its "type" field selects the sentence and
        // claimer_name fills it in: "Ann" gives "Ann 领取了红包".
        QTest::newRow("claimed") << qint64(99) << T("{\"type\":\"red_packet_claimed\",\"claimer_name\":\"Ann\"}")
                                 << QStringLiteral("Ann 领取了红包") << MessageContentType::text;
        QTest::newRow("claimed, no name") << qint64(99) << T("{\"type\":\"red_packet_claimed\"}")
                                          << QStringLiteral("用户 领取了红包") << MessageContentType::text;
        // The substitute for a missing name depends on the notice: "对方" for an accepted transfer,
        // "用户" for a claimed red packet.
        QTest::newRow("accepted, no name") << qint64(99) << T("{\"type\":\"transfer_accepted\"}")
                                           << QStringLiteral("对方 已收款") << MessageContentType::text;
        QTest::newRow("other notice") << qint64(99) << T("{\"type\":\"group_renamed\"}") << QStringLiteral("[系统消息]")
                                      << MessageContentType::text;
        // Readable JSON with no type, or with one that has no sentence, gets the general label, so
        // the raw JSON is not shown.
        QTest::newRow("notice without type") << qint64(99) << T("{\"a\":1}") << QStringLiteral("[系统消息]")
                                             << MessageContentType::text;
        // A name of the wrong JSON type makes the notice unreadable as a whole: the text is shown
        // unchanged, as for a notice that is not JSON, and no substitute name is used.
        QTest::newRow("name not text") << qint64(99) << T("{\"type\":\"red_packet_claimed\",\"claimer_name\":7}")
                                       << QStringLiteral("{\"type\":\"red_packet_claimed\",\"claimer_name\":7}")
                                       << MessageContentType::text;
        QTest::newRow("plain notice") << qint64(99) << T("hello") << QStringLiteral("hello") << MessageContentType::text;
        QTest::newRow("empty notice") << qint64(99) << T() << QStringLiteral("[系统消息]") << MessageContentType::text;
    }
    void previewOfPushedMessage() {
        QFETCH(qint64, type);
        QFETCH(std::optional<std::string>, text);
        const MessagePreview p = messagePreview(message(type, text));
        // QTEST compares with the data column of that name, which is why preview and kind need no
        // QFETCH.
        QTEST(p.text, "preview");
        QTEST(p.type, "kind");
    }

    void timeLabel_data() {
        QTest::addColumn<Timestamp>("time");
        QTest::addColumn<Timestamp>("now");
        QTest::addColumn<QString>("label");
        const Timestamp now = local(2026, 3, 10, 12, 0); // a Tuesday
        // One second in the units of Timestamp arithmetic, which are microseconds; fromMillis, by
        // contrast, takes milliseconds.
        constexpr qint64 s = 1000 * 1000;
        QTest::newRow("59 s") << now + (-59 * s) << now << QStringLiteral("刚刚");
        // A time ahead of now, as when two clocks disagree, reads as "just now" and not as a
        // negative age.
        QTest::newRow("in the future") << now + 3600 * s << now << QStringLiteral("刚刚");
        QTest::newRow("60 s") << now + (-60 * s) << now << QStringLiteral("1分钟前");
        // Minutes are rounded down: 3599 s is 59 whole minutes. The hour is the limit, after which
        // the label changes to the clock time.
        QTest::newRow("59 min 59 s") << now + (-3599 * s) << now << QStringLiteral("59分钟前");
        // 61 minutes before 12:00 is 10:59.
        QTest::newRow("61 min") << now + (-61 * 60 * s) << now << QStringLiteral("10:59");
        // Nine hours back crosses midnight, yet the label has no "昨天": the elapsed time decides,
        // not the calendar date.
        QTest::newRow("night before, under a day") << local(2026, 3, 9, 23, 0) << local(2026, 3, 10, 8, 0)
                                                   << QStringLiteral("23:00");
        // 26 hours 55 minutes is one whole day, which is what selects "昨天".
        QTest::newRow("one whole day") << local(2026, 3, 9, 9, 5) << now << QStringLiteral("昨天 09:05");
        // Still 6 whole days, so the weekday is shown, even though it is the same weekday as
        // today's. One hour more and the date takes over, as in the 7-day row.
        QTest::newRow("6 d 23 h") << local(2026, 3, 3, 13, 0) << now << QStringLiteral("周二 13:00");
        QTest::newRow("2 days, a Sunday") << local(2026, 3, 8, 7, 30) << now << QStringLiteral("周日 07:30");
        QTest::newRow("7 d same year") << local(2026, 3, 3, 12, 0) << now << QStringLiteral("3/3");
        // From seven days on the date is shown, with the year added when it differs from the
        // current one.
        QTest::newRow("7 d last year") << local(2025, 12, 30, 9, 0) << local(2026, 1, 6, 10, 0)
                                       << QStringLiteral("2025/12/30");
    }
    void timeLabel() {
        QFETCH(Timestamp, time);
        QFETCH(Timestamp, now);
        QTEST(ChatItem::timeLabel(time, now), "label");
        // A chat without a last message has an empty label, whatever the current time is.
        QCOMPARE(ChatItem::timeLabel(std::nullopt, now), QString());
    }

    // Equality leaves out members, description and creation time; copyWith
    // keeps what it is not given.
    void equalityAndCopy() {
        ChatItem a;
        a.id = QStringLiteral("c-1");
        a.name = QStringLiteral("Team");
        a.lastMessageSender = QStringLiteral("Ann");
        ChatItem b = a;
        b.description = QStringLiteral("other");
        b.members = QStringList{QStringLiteral("x")};
        b.createdAt = Timestamp::fromMillis(5);
        QVERIFY(a == b);
        // Equal items must have equal hashes, or lookups in a QHash or QSet would miss them; the
        // hash therefore has to leave out the same fields as the comparison.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != a.copyWith({.isDissolved = true}));
        // Passing nullopt is the same as leaving the field out, so the sender stays "Ann";
        // copyWith cannot be used to clear it.
        const ChatItem c = a.copyWith({.unreadCount = 4, .lastMessageSender = std::nullopt});
        QCOMPARE(c.lastMessageSender, a.lastMessageSender);
        QCOMPARE(c.unreadCount, 4);
    }

    // A state copy without an error has none; lists keep the first row of an
    // id and put undated rows last.
    void stateCopyAndLists() {
        ChatListState s;
        s = s.copyWith({.error = QStringLiteral("boom")});
        QCOMPARE(s.error, std::optional<QString>(QStringLiteral("boom")));
        // Errors work the other way round from the fields of ChatItem: one that is not passed on
        // is dropped, so each copy that should keep it must name it.
        s = s.copyWith({.isLoading = true});
        QVERIFY(!s.error);

        const auto item = [](const char *id, std::optional<qint64> ms, bool pinned, const char *name = "") {
            ChatItem r;
            r.id = QString::fromLatin1(id);
            r.name = QString::fromLatin1(name);
            if (ms) r.lastMessageTime = Timestamp::fromMillis(*ms);
            r.isPinned = pinned;
            return r;
        };
        // "a" occurs twice on purpose. The second one is newer and pinned, so keeping the wrong
        // one would change both the group it lands in and its position.
        const QList<ChatItem> rows{item("a", 100, false, "first"), item("b", std::nullopt, false),
                                   item("c", 300, false), item("a", 900, true, "second"), item("p", 50, true)};
        const QList<ChatItem> unique = ChatListState::withoutDuplicates(rows);
        QCOMPARE(unique.size(), 4);
        // Duplicates are removed first. With the first "a" kept, "p" is the one pinned row, and
        // the rest sort by time, newest first: c at 300, a at 100, then the undated b.
        const ChatListState::Lists lists = ChatListState::split(unique);
        QCOMPARE(lists.pinned.size(), 1);
        QCOMPARE(lists.pinned[0].id, QStringLiteral("p"));
        QStringList order;
        for (const ChatItem &r : lists.regular) order << r.id;
        QCOMPARE(order, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(lists.regular[1].name, QStringLiteral("first"));
    }

    void rowsMoveAndReplace_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // "to" is the position the row ends up at once the move is done: 5 to 0 puts f in front
        // and shifts the others down by one.
        QTest::newRow("last to first") << 5 << 0 << "fabcde";
        QTest::newRow("middle to first") << 3 << 0 << "dabcef";
        QTest::newRow("first to last") << 0 << 5 << "bcdefa";
        QTest::newRow("down by one") << 1 << 2 << "acbdef";
        QTest::newRow("in place") << 2 << 2 << "abcdef";
    }
    // A row moved and replaced within a list of rows held by pointer: the
    // others keep their order, the row is found by its pointer where it now
    // stands, and a copy taken before keeps its rows and their order.
    void rowsMoveAndReplace() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        ChatRows rows;
        for (const char *id : {"a", "b", "c", "d", "e", "f"}) {
            ChatItem r;
            r.id = QString::fromLatin1(id);
            r.lastMessage = QStringLiteral("old");
            rows.append(r);
        }
        // Taken before any change; the checks at the end show that later edits to rows do not
        // reach this copy.
        const ChatRows before = rows;
        // Picks a row other than the one being moved: index 0, or 1 when the first row itself
        // moves.
        const ChatItem *untouched = &rows.at(from == 0 ? 1 : 0);
        // Built before the move, while "from" still refers to the old row; all its fields but the
        // message text are carried over.
        ChatRows::Row next = ChatRows::makeRow(rows.at(from).copyWith({.lastMessage = QStringLiteral("new")}));
        // The address is noted now because next is empty once it has been moved into the list.
        const ChatItem *moved = next.get();
        rows.move(from, to);
        // After the move the old row stands at "to", so that is the index to replace; using "from"
        // here would overwrite a neighbour.
        rows.replace(to, std::move(next));

        QString ids;
        for (const ChatItem &r : rows) ids += r.id;
        QCOMPARE(ids, order);
        QCOMPARE(rows.indexOfRow(moved), qsizetype(to));
        QCOMPARE(rows.at(to).lastMessage, std::optional<QString>(QStringLiteral("new")));
        // The untouched row is still the same object at the same address, so moving a row shifts
        // pointers and does not copy items.
        QCOMPARE(&rows.at(rows.indexOfRow(untouched)), untouched);
        QString idsBefore;
        for (const ChatItem &r : before) idsBefore += r.id;
        QCOMPARE(idsBefore, QStringLiteral("abcdef"));
        QCOMPARE(before.at(from).lastMessage, std::optional<QString>(QStringLiteral("old")));
        // The new row is unknown to the earlier copy, which reports a pointer it does not hold as
        // -1.
        QCOMPARE(before.indexOfRow(moved), qsizetype(-1));
    }
};

LIRUNE_TEST_MAIN(ChatItemTest)
#include "chat_item_test.moc"
