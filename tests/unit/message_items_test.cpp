// Message items: conversions from server messages and stored records and
// back, identity equality, the merge and order of lists, album content with
// its decode cache, upload extensions and MIME types, wallet item keys.
#include "core/json/json.h"
#include "core/services/api/models/message.h"
#include "core/services/storage/models/message_model.h"
#include "fake_scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_media_types.h"
#include "features/chat/providers/message_record_mapping.h"
#include "features/chat/providers/message_reconcile.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "test_main.h"

#include <vector>

using namespace lirune;

namespace {

// Passed as the own user id to fromApiMessage. The JSON literals below spell the same text out as
// sender_id, so changing this value alone would turn their messages into someone else's.
const QString kMe = QStringLiteral("me-uuid");

// The parse result is dereferenced unchecked, so a literal passed in must be valid JSON.
Message wire(const QString &json) { return Message::fromJson(*parseJson(json)); }

// Creation times are whole seconds from a fixed base, so createdSec 50 gives 1767225650000 ms, and
// a negative value gives an earlier time. A seq of 0 stands for a message that has no sequence
// number yet, which is how the merge tests use it.
MessageItem item(const QString &id, qint64 seq, qint64 createdSec, std::optional<QString> clientId = std::nullopt) {
    MessageItem m;
    m.id = id;
    m.clientMsgId = clientId;
    m.chatId = QStringLiteral("c");
    m.seq = seq;
    m.createdAt = Timestamp::fromMillis(1767225600000 + createdSec * 1000);
    return m;
}

QStringList ids(const QList<MessageItem> &list) {
    QStringList out;
    for (const MessageItem &m : list) out << m.id;
    return out;
}

} // namespace

// Qt Test runs the private slots, and a slot with a _data twin runs once for each row of that
// twin, reading the row by column name through QFETCH. Column names and types must therefore match
// in both halves of a pair. Enums travel in the tables as int and are cast back where needed.
class MessageItemsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _sched;

private Q_SLOTS:
    // Runs before every test function and every data row, so no clock state carries over from one
    // row to the next. storedRoundTrip reads the current time from this object.
    void init() { _sched = std::make_unique<FakeScheduler>(); }
    // Destroying the scheduler here keeps two from existing at once. With only the assignment in
    // init, the next scheduler would be built before the previous one was destroyed.
    void cleanup() { _sched.reset(); }

    // ---- From server messages

    void typeCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("mediaUrl");
        // An omitted url means that no media URL is expected. The test turns a missing mediaUrl
        // into an empty string, and empty and null strings compare equal.
        const auto row = [](const char *name, int code, MessageItemType type, const char *content, const char *url = "") {
            QTest::newRow(name) << code << int(type) << QString::fromUtf8(content) << QString::fromUtf8(url);
        };
        row("text", 1, MessageItemType::text, "hi");
        row("image", 2, MessageItemType::image, "cap", "/uploads/p.jpg");
        row("video", 3, MessageItemType::video, "cap", "/uploads/p.jpg");
        row("voice", 4, MessageItemType::voice, "hi", "/uploads/v.m4a");
        row("file", 5, MessageItemType::file, "hi", "/uploads/f.pdf");
        // Codes without an item type of their own fall back to text, as do 7, 14, 50 and 0 below,
        // so an unfamiliar message still shows its text.
        row("sticker is text", 6, MessageItemType::text, "hi");
        row("location is text", 7, MessageItemType::text, "hi");
        // The expected content is the card's nickname, not the message text "hi" that is sent
        // along with it.
        row("contact card", 10, MessageItemType::contact, "Ann");
        row("call record", 11, MessageItemType::call, "hi");
        row("red packet", 12, MessageItemType::redPacket, "hi");
        row("transfer", 13, MessageItemType::transfer, "hi");
        row("14 is text", 14, MessageItemType::text, "hi");
        row("50 is text", 50, MessageItemType::text, "hi");
        row("0 is text", 0, MessageItemType::text, "hi");
        row("system notice", 99, MessageItemType::system, "hi");
    }
    void typeCodes() {
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, mediaUrl);
        // Image and video send a different text, so their rows show that the caption becomes the
        // content.
        const QString caption = code == 2 || code == 3 ? QStringLiteral("cap") : QStringLiteral("hi");
        // The message carries the media, voice, file and contact blocks whatever its code, so only
        // the code can decide which block is read. Code 4 must give /uploads/v.m4a although a
        // picture URL is present too, and code 1 must give no URL at all. The first arg call fills
        // %1 with the code, the second fills %2 with the caption.
        const QString json = QStringLiteral(
            R"({"id":"77","msg_id":"m1","chat_id":"c","seq":4,"sender_id":"u","type":%1,"content":{"text":"%2",)"
            R"("media":{"url":"/uploads/p.jpg","thumbnail":"/uploads/t.jpg","width":4,"height":3,"duration":1500,"size":9},)"
            R"("voice":{"url":"/uploads/v.m4a","duration":2000,"size":7},"file":{"url":"/uploads/f.pdf","name":"a.pdf","size":5},)"
            R"("contact":{"user_id":"u2","nickname":"Ann","nickname_color":"red","emoji_avatar":"x"}}})")
                                 .arg(code)
                                 .arg(caption);
        const MessageItem m = MessageItem::fromApiMessage(wire(json), kMe);
        QCOMPARE(int(m.type), type);
        QCOMPARE(m.id, QStringLiteral("m1")); // msg_id, not id
        QCOMPARE(m.content, content);
        QCOMPARE(m.mediaUrl.value_or(QString()), mediaUrl);
        // The media block has a duration of 1500 for images as well, but only video and voice may
        // take one over.
        QCOMPARE(m.duration.has_value(), code == 3 || code == 4);
        QCOMPARE(m.thumbnail.has_value(), code == 2 || code == 3);
        QCOMPARE(m.contactUserId.has_value(), code == 10);
        QCOMPARE(m.fileName.has_value(), code == 5);
        QVERIFY(!m.isMine);
    }

    void serverFieldsAndDefaults() {
        // An empty client_msg_id has to become an absent one. If it stayed an empty string,
        // unrelated messages could seem to share a client id. The missing type and text must not
        // stop the conversion.
        MessageItem m = MessageItem::fromApiMessage(
            wire(R"({"msg_id":"m1","client_msg_id":"","chat_id":"c","sender_id":"me-uuid","status":5,"content":{}})"), kMe);
        QVERIFY(!m.clientMsgId.has_value());
        QVERIFY(m.isMine);
        // The three status codes tried in this test are 5 for read, 0 for sent and 2 for
        // delivered. Only the first also sets isRead.
        QCOMPARE(m.status, MessageStatus::read);
        QVERIFY(m.isRead);
        QCOMPARE(m.content, QString());

        m = MessageItem::fromApiMessage(
            wire(R"({"msg_id":"m2","client_msg_id":"loc","chat_id":"c","sender_id":"ME-UUID","status":0,"type":2,"content":{"text":"x"}})"),
            kMe);
        QCOMPARE(m.clientMsgId, std::optional<QString>(QStringLiteral("loc")));
        QVERIFY(!m.isMine); // the uuid must match exactly
        QCOMPARE(m.status, MessageStatus::sent);
        QVERIFY(!m.isRead);
        QVERIFY(!m.mediaUrl && !m.width && !m.mediaSize); // an image without media

        // A contact message without a contact block falls back to its text for the content and has
        // no contact user.
        m = MessageItem::fromApiMessage(wire(R"({"msg_id":"m3","chat_id":"c","sender_id":"u","status":2,"type":10,"content":{"text":"card"}})"), kMe);
        QCOMPARE(m.status, MessageStatus::delivered);
        QCOMPARE(m.content, QStringLiteral("card"));
        QVERIFY(!m.contactUserId);

        m = MessageItem::fromApiMessage(
            wire(R"({"msg_id":"m4","chat_id":"c","sender_id":"u","is_revoked":true,"is_edited":true,"content":{"text":"a"},)"
                 R"("reply_to":{"msg_id":"q","sender_id":"s","sender_name":"Bob","content":"orig"},)"
                 R"("reactions":[{"emoji":"👍","user_id":"u2","user_name":"Ann","created_at":"2026-01-01T00:00:00Z"}]})"),
            kMe);
        // The server's is_revoked arrives as isDeleted. The message is still converted in full,
        // with its quote and reactions.
        QVERIFY(m.isDeleted && m.isEdited);
        // The quote keeps the sender's name "Bob" and drops the sender id "s".
        QCOMPARE(*m.replyTo, (QuotedReply{QStringLiteral("q"), QStringLiteral("Bob"), QStringLiteral("orig")}));
        QCOMPARE(m.reactionList().size(), 1);
        QCOMPARE(m.reactionList()[0].userName, QStringLiteral("Ann"));
    }

    void serverAlbum() {
        const MessageItem m = MessageItem::fromApiMessage(
            wire(R"({"msg_id":"m1","chat_id":"c","sender_id":"u","type":20,"content":{"text":"trip","medias":[)"
                 R"({"url":"/u/a.jpg","width":4,"height":3,"size":1,"mime_type":"image/jpeg"},)"
                 R"({"url":"/u/b.mp4","thumbnail":"/u/b.jpg","duration":2600,"size":1,"mime_type":"video/mp4"}]}})"),
            kMe);
        QCOMPARE(m.type, MessageItemType::album);
        // An album's content is re-encoded as compact JSON with short keys, and the exact text is
        // compared, so key order counts. Absent fields are left out, while video is written for
        // both items. The duration of 2600 comes out as 3, so it is not cut down to 2. Size and
        // MIME type do not appear.
        QCOMPARE(m.content, QStringLiteral(R"({"caption":"trip","items":[{"url":"/u/a.jpg","w":4,"h":3,"video":false},)"
                                           R"({"url":"/u/b.mp4","thumb":"/u/b.jpg","video":true,"dur":3}]})"));
        // Even an album without content yields decodable JSON with an empty item list, and the
        // caption key is left out.
        const MessageItem empty = MessageItem::fromApiMessage(wire(R"({"msg_id":"m2","chat_id":"c","sender_id":"u","type":20,"content":{}})"), kMe);
        QCOMPARE(empty.content, QStringLiteral(R"({"items":[]})"));
    }

    // ---- Stored records

    void storedRoundTrip() {
        // Filled with more than a record can hold, so that the checks below show both what
        // survives storage and what is lost. Only edited_at marks the message as edited, and
        // is_edited is not sent.
        MessageItem card = MessageItem::fromApiMessage(
            wire(R"({"msg_id":"m1","client_msg_id":"l1","chat_id":"c","sender_id":"me-uuid","type":10,"seq":3,"edited_at":"2026-01-02T00:00:00Z",)"
                 R"("content":{"contact":{"user_id":"u2","nickname":"Ann","avatar":"/a.png","nickname_color":"red","emoji_avatar":"x"}},)"
                 R"("reply_to":{"msg_id":"q","sender_id":"s","sender_name":"Bob","content":"orig"},)"
                 R"("reactions":[{"emoji":"👍","user_id":"u2","user_name":"Ann","created_at":"2026-01-01T00:00:00.123456Z"}]})"),
            kMe);
        const MessageModel record = buildMessageModel(card);
        QCOMPARE(record.type, MsgType::contact);
        QVERIFY(record.isOutgoing);
        QCOMPARE(record.replyToId, std::optional<QString>(QStringLiteral("q")));
        const MessageItem back = messageModelToItem(record);
        // A stored record does not bring back the card's nickname colour and emoji avatar, nor the
        // name of the quoted sender. Code that shows a message loaded from storage must cope
        // without them.
        QVERIFY(!back.contactNicknameColor && !back.contactEmojiAvatar);
        QCOMPARE(back.replyTo->senderName, QString());
        QCOMPARE(back.replyTo->content, QStringLiteral("orig"));
        // The lists are compared by value here. Comparing the whole items would fail even if
        // nothing were lost, because item equality looks at which list object is held, and the one
        // read back is new.
        QCOMPARE(back.reactionList(), card.reactionList()); // same values, µs kept
        QVERIFY(back.isEdited);
        QCOMPARE(back.contactName, card.contactName);
        QCOMPARE(back.clientMsgId, card.clientMsgId);

        MessageModel sending = record;
        // A record still marked as sending when it is read back becomes a failed item.
        sending.status = MsgStatus::sending;
        // Unreadable reactions cost only the reactions. The item is still built, with an empty
        // list.
        sending.reactions = QStringLiteral("[not json");
        const MessageItem failed = messageModelToItem(sending);
        QCOMPARE(failed.status, MessageStatus::failed);
        QVERIFY(failed.reactionList().isEmpty());

        sending.reactions = QStringLiteral(R"([{"emoji":"x","user_id":"u"}])");
        // A reaction stored without a time gets the current one. The comparison with the
        // scheduler's clock works because that clock stands still between the two reads.
        QCOMPARE(messageModelToItem(sending).reactionList().first().createdAt, _sched->now());
        // An emoji of the wrong JSON type leaves the list empty, although the text itself is valid
        // JSON.
        sending.reactions = QStringLiteral(R"([{"emoji":1}])");
        QVERIFY(messageModelToItem(sending).reactionList().isEmpty());
    }

    // The stored type alone does not settle the item type. Own text records are checked for wallet
    // keys and image records for album items. A record already stored as a wallet kind keeps it
    // whatever its content, as the last row shows.
    void storedKindRecognition_data() {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("type");
        QTest::newRow("own transfer") << int(MsgType::text) << true << R"({"receiver_id":"u","amount":5})" << int(MessageItemType::transfer);
        // An amount without a receiver is not enough for a transfer, so own text that merely looks
        // similar stays text.
        QTest::newRow("own amount only") << int(MsgType::text) << true << R"({"amount":5})" << int(MessageItemType::text);
        QTest::newRow("own red packet") << int(MsgType::text) << true << R"({"total_amount":5})" << int(MessageItemType::redPacket);
        QTest::newRow("own red packet id") << int(MsgType::text) << true << R"({"red_packet_id":"7"})" << int(MessageItemType::redPacket);
        // The same content as the own red packet above, but received. Only the outgoing flag
        // differs, so a JSON text sent by someone else is not turned into a wallet item.
        QTest::newRow("other's text stays text") << int(MsgType::text) << false << R"({"total_amount":5})" << int(MessageItemType::text);
        // Starts like an object but does not parse, so looking at the first brace would not be
        // enough.
        QTest::newRow("not an object") << int(MsgType::text) << true << R"({"total_amount")" << int(MessageItemType::text);
        QTest::newRow("album") << int(MsgType::image) << false << R"({"items":[{"url":"a"}]})" << int(MessageItemType::album);
        // An empty list does not count as an album, so the record stays a plain image.
        QTest::newRow("album without items") << int(MsgType::image) << false << R"({"items":[]})" << int(MessageItemType::image);
        QTest::newRow("stored wallet kind") << int(MsgType::redPacket) << false << R"({"x":1})" << int(MessageItemType::redPacket);
    }
    void storedKindRecognition() {
        QFETCH(int, storedType);
        QFETCH(bool, outgoing);
        QFETCH(QString, content);
        QFETCH(int, type);
        MessageModel r{StoredRecordTag{}};
        r.id = QStringLiteral("m");
        r.type = MsgType(storedType);
        r.isOutgoing = outgoing;
        r.content = content;
        r.status = MsgStatus::sent;
        QCOMPARE(int(messageModelToItem(r).type), type);
    }

    // Albums are stored under the image type and recognised again by their items, so the content
    // must pass through the record unchanged. The item needs at least one entry here, because an
    // image record with an empty list reads back as an image.
    void albumStoredAsImage() {
        MessageItem album = item(QStringLiteral("a"), 1, 0);
        album.type = MessageItemType::album;
        album.content = QStringLiteral(R"({"items":[{"url":"x","video":false}]})");
        QCOMPARE(buildMessageModel(album).type, MsgType::image);
        QCOMPARE(messageModelToItem(buildMessageModel(album)).type, MessageItemType::album);
    }

    // ---- Equality

    void equalityByIdentityOfQuoteAndReactions() {
        MessageItem a = item(QStringLiteral("m"), 1, 0);
        a.reactions = std::make_shared<const QList<MessageReaction>>(
            QList<MessageReaction>{{QStringLiteral("👍"), QStringLiteral("u"), QStringLiteral("U"), Timestamp()}});
        a.replyTo = makeQuotedReply(QStringLiteral("q"), QStringLiteral("B"), QStringLiteral("t"));
        // Both copies share the original's reaction list and quote, since only pointers are
        // copied. The content goes to "x" and back to empty, so an empty string given as content
        // does replace the old one, unlike an empty client id further down.
        const MessageItem sameLists = a.copyWith({.content = QStringLiteral("x")}).copyWith({.content = QString()});
        QCOMPARE(sameLists, a);
        // Equal items must have equal hashes, or hashed containers would miss them.
        QCOMPARE(qHash(sameLists), qHash(a));
        // The same reactions in a new list object make the item unequal. Contents are not looked
        // at, so replacing a list counts as a change even when nothing in it differs.
        const MessageItem newList =
            a.copyWith({.reactions = std::make_shared<const QList<MessageReaction>>(a.reactionList())});
        QVERIFY(newList != a);
        const MessageItem newQuote = a.copyWith({.replyTo = makeQuotedReply(QStringLiteral("q"), QStringLiteral("B"), QStringLiteral("t"))});
        QVERIFY(newQuote != a);
        // copyWith never clears: an empty client id and a null quote are "not given".
        const MessageItem kept = a.copyWith({.id = QStringLiteral("n"), .clientMsgId = QString(), .replyTo = QuotedReplyPtr()});
        QCOMPARE(kept.replyTo, a.replyTo);
        QCOMPARE(kept.id, QStringLiteral("n"));
        QVERIFY(!kept.clientMsgId);
    }

    // ---- Merge and order

    void reconcile_data() {
        QTest::addColumn<QList<MessageItem>>("input");
        QTest::addColumn<QStringList>("ids");
        MessageItem local = item(QStringLiteral("local-1"), 0, 50);
        local.localPath = QStringLiteral("/pics/a.png");
        local.thumbnail = QStringLiteral("/tmp/t.jpg");
        // The server copy names the local message's id as its client id, which is the link that
        // joins the two. The local item has no client id of its own, so comparing client ids alone
        // would leave both in the list.
        const MessageItem server = item(QStringLiteral("srv-1"), 7, 51, QStringLiteral("local-1"));
        QTest::newRow("local and server copy") << QList<MessageItem>{local, server} << QStringList{QStringLiteral("srv-1")};
        QTest::newRow("server copy first") << QList<MessageItem>{server, local} << QStringList{QStringLiteral("srv-1")};
        // Items without a seq come first by falling time, n2 at 3 s before n1 at 1 s. The rest go
        // by falling seq, so s9 precedes s5 even though s5 was created later, at 10 s against 2 s.
        QTest::newRow("no seq first, newest first")
            << QList<MessageItem>{item(QStringLiteral("s5"), 5, 10), item(QStringLiteral("n1"), 0, 1), item(QStringLiteral("s9"), 9, 2),
                                  item(QStringLiteral("n2"), 0, 3)}
            << QStringList{QStringLiteral("n2"), QStringLiteral("n1"), QStringLiteral("s9"), QStringLiteral("s5")};
        // Two items with empty ids are equal in every field set here and still both stay, so an
        // empty id must not be used as a merge key.
        QTest::newRow("empty ids never merge")
            << QList<MessageItem>{item(QString(), 0, 1), item(QString(), 0, 1)} << QStringList{QString(), QString()};
        // Different ids but the same client id "k" count as one message. The copy that stays, b,
        // has the higher seq and also comes later in the input.
        QTest::newRow("client id meets client id")
            << QList<MessageItem>{item(QStringLiteral("a"), 3, 0, QStringLiteral("k")), item(QStringLiteral("b"), 4, 0, QStringLiteral("k"))}
            << QStringList{QStringLiteral("b")};
    }
    void reconcile() {
        QFETCH(QList<MessageItem>, input);
        QFETCH(QStringList, ids);
        const QList<MessageItem> out = reconcileMessages(input).toList();
        // The fetched column hides the helper of the same name, hence the leading colons.
        QCOMPARE(::ids(out), ids);
        // These checks depend on how the row names begin. A renamed row would skip them without
        // failing.
        if (QByteArray(QTest::currentDataTag()).startsWith("local and server") || QByteArray(QTest::currentDataTag()).startsWith("server copy")) {
            // The merged item takes its id and seq from the server copy but keeps the file path
            // and thumbnail that only the local copy has, whichever of the two came first.
            QCOMPARE(out[0].localPath, std::optional<QString>(QStringLiteral("/pics/a.png")));
            QCOMPARE(out[0].thumbnail, std::optional<QString>(QStringLiteral("/tmp/t.jpg")));
            QCOMPARE(out[0].seq, qint64(7));
            QCOMPARE(out[0].clientMsgId, std::optional<QString>(QStringLiteral("local-1")));
        }
    }

    void reconcileWinnerRules() {
        // Two copies without a seq: the later in the input wins.
        MessageItem first = item(QStringLiteral("m"), 0, 1);
        first.content = QStringLiteral("first");
        MessageItem second = item(QStringLiteral("m"), 0, 1);
        second.content = QStringLiteral("second");
        QCOMPARE(reconcileMessages(QList<MessageItem>{first, second}).first().content, QStringLiteral("second"));
        // A stored copy with a positive seq wins over an incoming one without.
        MessageItem stored = item(QStringLiteral("m"), 4, 1);
        stored.content = QStringLiteral("stored");
        // The copy without a seq is later in the input and would win by the rule above, so a
        // positive seq outweighs position.
        QCOMPARE(reconcileMessages(QList<MessageItem>{stored, second}).first().content, QStringLiteral("stored"));
        // An ordered list comes back in the same order (equal items keep theirs).
        const QList<MessageItem> ordered{item(QStringLiteral("x"), 0, 5), item(QStringLiteral("y"), 0, 5),
                                         item(QStringLiteral("z"), 3, 0)};
        // The items x and y tie on both seq and time, so a sort that is not stable could swap
        // them.
        QCOMPARE(ids(reconcileMessages(ordered).toList()), ids(ordered));
    }

    // ---- The chunked list a chat's messages are held in

    // Batches appended one after the other (odd batches as a whole list),
    // then one item replaced in a copy. Held items keep their addresses as
    // the list grows (the conversation rows point at them); the copy and the
    // original never see each other's changes; reading by index and by
    // iterator gives the list the items came from.
    void chunkedItems_data() {
        QTest::addColumn<QList<int>>("batches");
        QTest::addColumn<int>("changed");
        // The sizes are derived from the chunk size, so the border cases stay on the borders if it
        // changes. The second column is the index of the item that is later edited in the copy.
        const qsizetype chunk = MessageItems::kChunkSize;
        QTest::newRow("part of one chunk") << QList<int>{5} << 4;
        QTest::newRow("one full chunk") << QList<int>{int(chunk)} << int(chunk - 1);
        // Four items fill the first chunk and six go into the next. The edited item is the first
        // one past the border.
        QTest::newRow("a batch across a border") << QList<int>{int(chunk - 4), 10} << int(chunk);
        // Together 3 * chunk + 8 items, so the second batch crosses three borders. The edited item
        // lies in the third chunk.
        QTest::newRow("several borders in one batch") << QList<int>{1, int(3 * chunk + 7)} << int(2 * chunk + 3);
        // With the last chunk exactly full, the next append has to open a new one.
        QTest::newRow("batches ending on borders") << QList<int>{int(chunk), int(chunk), 1} << 0;
    }
    void chunkedItems() {
        QFETCH(QList<int>, batches);
        QFETCH(int, changed);
        MessageItems items;
        QList<MessageItem> expected;
        for (qsizetype b = 0; b < batches.size(); ++b) {
            // Addresses are taken before the batch is appended and compared afterwards. A
            // container that moved its items while growing would fail here.
            std::vector<const MessageItem *> held;
            for (qsizetype i = 0; i < items.size(); ++i) held.push_back(&items.at(i));
            QList<MessageItem> batch;
            // The numbering continues from earlier batches because expected grows only after the
            // batch is complete. Negative seconds make later items older, which gives the
            // newest-first order of a message list.
            for (int i = 0; i < batches[b]; ++i)
                batch.append(item(QStringLiteral("m%1").arg(expected.size() + i), 0, -(expected.size() + i)));
            if (b % 2) {
                items.append(batch);
            } else {
                for (const MessageItem &m : std::as_const(batch)) items.append(m);
            }
            expected.append(batch);
            for (qsizetype i = 0; i < qsizetype(held.size()); ++i) QCOMPARE(&items.at(i), held[size_t(i)]);
            QCOMPARE(items.size(), expected.size());
            QVERIFY(items == expected);
        }
        QCOMPARE(ids(items.toList()), ids(expected));
        QCOMPARE(ids(QList<MessageItem>(items.begin(), items.end())), ids(expected));
        QCOMPARE(items.end() - items.begin(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) QCOMPARE(items[i].id, expected[i].id);
        QCOMPARE(items.first().id, expected.first().id);
        QCOMPARE(items.last().id, expected.last().id);

        MessageItems copy = items;
        // Writing through the index must first separate the copy's chunk from the original's.
        // Otherwise the edit would show up in items, which is compared with expected below.
        copy[changed].content = QStringLiteral("edited");
        copy.append(item(QStringLiteral("newest copy only"), 0, 1));
        QVERIFY(items == expected);
        // A list built in one go must equal one grown in batches, however the items were appended.
        QVERIFY(items == MessageItems::fromList(expected));
        QVERIFY(!(copy == items));
        QCOMPARE(copy.at(changed).content, QStringLiteral("edited"));
        QCOMPARE(copy.size(), expected.size() + 1);
        QList<MessageItem> edited = expected;
        edited[changed].content = QStringLiteral("edited");
        edited.append(copy.last());
        QVERIFY(copy == edited);
        // The original grows on its own again, past what the copy shares.
        items.append(item(QStringLiteral("newest original only"), 0, 2));
        // Both lists appended at the same index after the copy was made. If they still shared
        // their last chunk, one append would overwrite or displace the other.
        QCOMPARE(copy.last().id, QStringLiteral("newest copy only"));
        QCOMPARE(items.last().id, QStringLiteral("newest original only"));
        QCOMPARE(items.at(changed).content, expected.at(changed).content);
    }

    // ---- Album content

    void albumEncodeOrder() {
        AlbumContent album;
        album.caption = QString();
        // The second item leaves out what is optional. Its encoded form has only the url and video
        // keys, so video is written even when false.
        album.items = {{QStringLiteral("u"), QStringLiteral("t"), 4, 3, true, 2}, {QStringLiteral("v"), {}, {}, {}, false, {}}};
        // An empty caption leaves the key out instead of writing an empty string.
        QCOMPARE(album.encode(), QStringLiteral(R"({"items":[{"url":"u","thumb":"t","w":4,"h":3,"video":true,"dur":2},{"url":"v","video":false}]})"));
        album.caption = QStringLiteral("hi");
        QVERIFY(album.encode().startsWith(QStringLiteral(R"({"caption":"hi","items":)")));
        QCOMPARE(AlbumContent::tryDecode(album.encode()), std::optional<AlbumContent>(album));
    }

    void albumDecodeFailures_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("items"); // -1: nothing
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("not json") << "{x" << -1;
        QTest::newRow("array") << "[1]" << -1;
        // Missing items decode to an empty album, which is different from no album at all.
        QTest::newRow("no items") << R"({"caption":"c"})" << 0;
        // One bad entry rejects the whole album, so a caller never gets a partly read list. The
        // fractional width below does the same.
        QTest::newRow("item not an object") << R"({"items":[1]})" << -1;
        QTest::newRow("fractional width") << R"({"items":[{"url":"a","w":3.5}]})" << -1;
        QTest::newRow("caption not text") << R"({"caption":1,"items":[]})" << -1;
        // A missing url is tolerated and the entry still counts.
        QTest::newRow("missing url") << R"({"items":[{"video":true}]})" << 1;
    }
    void albumDecodeFailures() {
        QFETCH(QString, text);
        QFETCH(int, items);
        const auto album = AlbumContent::tryDecode(text);
        QCOMPARE(album ? int(album->items.size()) : -1, items);
    }

    void albumDecodeCacheIsLru() {
        // The cache is static and shared with the other tests, so it has to start empty for the
        // counts below to hold.
        AlbumContent::clearDecodeCache();
        const auto text = [](int i) { return QStringLiteral(R"({"items":[{"url":"%1"}]})").arg(i); };
        AlbumContent::tryDecode(QStringLiteral("{bad"));
        QVERIFY(AlbumContent::isDecodeCached(QStringLiteral("{bad"))); // empty results are kept too
        // Together with the bad text these 255 entries make 256. The cache is then full, and the
        // next new text must push one out.
        for (int i = 0; i < 255; ++i) AlbumContent::tryDecode(text(i));
        QCOMPARE(AlbumContent::decodeCacheSize(), 256);
        AlbumContent::tryDecode(QStringLiteral("{bad")); // now the most recently used
        // Not among the texts 0 to 254, so it is a new entry. The bad text was just used again,
        // which leaves text 0 as the oldest.
        AlbumContent::tryDecode(text(1000));
        QCOMPARE(AlbumContent::decodeCacheSize(), 256);
        QVERIFY(AlbumContent::isDecodeCached(QStringLiteral("{bad")));
        QVERIFY(!AlbumContent::isDecodeCached(text(0))); // the least recently used went
        QVERIFY(AlbumContent::isDecodeCached(text(1)));
        // A cached failure must still come back as no album.
        QVERIFY(!AlbumContent::tryDecode(QStringLiteral("{bad")));
    }

    // ---- Upload names and MIME types

    void extensionsAndMime_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("mime");
        // The folder is ignored and the extension comes back in lower case.
        QTest::newRow("jpg") << "/p/IMG.JPG" << "jpg" << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg" << "jpeg" << "image/jpeg";
        QTest::newRow("png") << "a.png" << "png" << "image/png";
        QTest::newRow("gif") << "a.gif" << "gif" << "image/gif";
        QTest::newRow("webp") << "a.webp" << "webp" << "image/webp";
        QTest::newRow("heic") << "a.heic" << "heic" << "image/heic";
        QTest::newRow("mp4") << "a.mp4" << "mp4" << "video/mp4";
        QTest::newRow("mov file") << "a.mov" << "mov" << "video/quicktime";
        QTest::newRow("pdf") << "a.pdf" << "pdf" << "application/pdf";
        QTest::newRow("docx") << "report.docx" << "docx" << "application/msword";
        QTest::newRow("xlsx") << "a.xlsx" << "xlsx" << "application/vnd.ms-excel";
        QTest::newRow("pptx") << "a.pptx" << "pptx" << "application/vnd.ms-powerpoint";
        QTest::newRow("zip") << "a.zip" << "zip" << "application/zip";
        QTest::newRow("rar") << "a.rar" << "rar" << "application/x-rar-compressed";
        QTest::newRow("no extension") << "README" << "bin" << "application/octet-stream";
        // The dot belongs to the folder, so searching the whole path for the last dot would
        // wrongly give "b/file".
        QTest::newRow("dotted folder") << "/home/a.b/file" << "bin" << "application/octet-stream";
        QTest::newRow("too long") << "a.verylong" << "bin" << "application/octet-stream";
        QTest::newRow("odd characters") << "a.p-g" << "bin" << "application/octet-stream";
        // An unknown but well-formed extension is kept, and only its MIME type falls back to the
        // generic one.
        QTest::newRow("unknown") << "a.txt" << "txt" << "application/octet-stream";
    }
    void extensionsAndMime() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, mime);
        QCOMPARE(mediaExtension(name), ext);
        // The MIME type is looked up from the cleaned extension, so names without a usable one
        // arrive as "bin".
        QCOMPARE(messageMimeType(mediaExtension(name)), mime);
    }

    // ---- Wallet keys

    void walletKeys_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("key");
        QTest::newRow("numeric id") << R"({"id":123,"amount":1})" << "rp:" << "rp:123";
        QTest::newRow("transfer id only") << R"({"transfer_id":"t-9"})" << "tf:" << "tf:t-9";
        // A null id counts as missing and the next key is tried. The prefix does not limit the
        // choice, so a red packet id is used under "tf:" too.
        QTest::newRow("red packet id, null id") << R"({"id":null,"red_packet_id":"r"})" << "tf:" << "tf:r";
        // The text must begin with the brace itself. A single leading blank is enough to give no
        // key.
        QTest::newRow("blank before brace") << R"( {"id":1})" << "rp:" << "";
        // An empty id is present, so the search stops there and the transfer id is not tried.
        // Compare the null id above.
        QTest::newRow("empty id") << R"({"id":"","transfer_id":"t"})" << "tf:" << "";
        QTest::newRow("no key") << R"({"amount":1})" << "rp:" << "";
        QTest::newRow("not json") << "{oops" << "rp:" << "";
    }
    void walletKeys() {
        QFETCH(QString, json);
        QFETCH(QString, prefix);
        QFETCH(QString, key);
        // A missing key and an empty one look the same here, so the empty column stands for no
        // key.
        QCOMPARE(MessageListNotifier::_walletMessageKey(json, prefix).value_or(QString()), key);
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included at the end. Without it the slots would have no meta-object and the program would not
// link.
LIRUNE_TEST_MAIN(MessageItemsTest)
#include "message_items_test.moc"
