/*
 * Checks the call-record and contact-card bubbles at two levels: the text helpers on their own,
 * then a whole MessageBubble row that is laid out, hit-tested and tapped. Rows are built by itemOf
 * and laid out against a stub context, so no running app is needed. A layout yields the bubble's
 * rectangle and its clickable spots; hitTest turns a point into a target, and tap acts on that
 * target through the row's callbacks.
 */
#include "bubble_context_stub.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/call_record_bubble.h"
#include "features/chat/widgets/message_bubble/contact_card_bubble.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Builds a message with fixed ids. The sender id and isMine are set from the same flag so they
// cannot disagree, and seq defaults to a confirmed message; pass 0 for one the server has not
// numbered.
MessageItem itemOf(MessageItemType type, const QString &content, bool mine, qint64 seq = 5) {
    MessageItem m;
    m.id = QStringLiteral("m-7");
    m.chatId = QStringLiteral("c-1");
    m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-2");
    m.type = type;
    m.content = content;
    m.isMine = mine;
    m.seq = seq;
    // A fixed date keeps the time line independent of when the test runs.
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(21, 40)));
    return m;
}

} // namespace

class CallAndCardBubbleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first matching rule decides the label, whether the call was
    // missed and its length.
    void callText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<QString>("duration"); // empty: none
        // The same stored text reads differently by side: the caller sees that the other party
        // declined, the callee that the call was declined.
        QTest::newRow("declined, own") << "对方已拒绝" << true << "对方已拒绝" << true << "";
        QTest::newRow("declined, other") << "对方已拒绝" << false << "已拒绝" << true << "";
        // The declined rule is tried before the length, so 1:20 is dropped and the call still
        // counts as missed.
        QTest::newRow("declined wins over a length") << "已拒绝 1:20" << true << "对方已拒绝" << true << "";
        QTest::newRow("cancelled") << "通话已取消" << false << "已取消" << true << "";
        QTest::newRow("busy") << "对方忙" << false << "对方忙线" << true << "";
        QTest::newRow("not connected, own") << "未接通" << true << "无人接听" << true << "";
        QTest::newRow("no answer, other") << "无应答" << false << "未接来电" << true << "";
        // A length of zero means nobody picked up, so it takes the unanswered labels instead of
        // showing 00:00; "0:0" is read the same way.
        QTest::newRow("zero length, own") << "语音通话 00:00" << true << "无人接听" << true << "";
        QTest::newRow("zero length, other") << "语音通话 0:0" << false << "未接来电" << true << "";
        // A length without a word for the kind counts as a voice call. Minutes and seconds are
        // padded to two digits: 5:07 becomes 05:07, and 1:2 becomes 01:02.
        QTest::newRow("voice 5:07") << "通话时长 5:07" << true << "语音通话" << false << "05:07";
        QTest::newRow("video 1:2") << "视频通话 1:2" << false << "视频通话" << false << "01:02";
        // Minutes are not carried into hours: 125:30 stays as it is.
        QTest::newRow("long call") << "语音 125:30" << true << "语音通话" << false << "125:30";
        // Minutes too large to parse count as 0 while the seconds are kept, giving 00:05. As that
        // is not zero, the call is not missed.
        QTest::newRow("too long to read") << "语音 99999999999999999999:5" << true << "语音通话" << false << "00:05";
        // The length has to end the text. With anything after it no rule matches, and the whole
        // text becomes the label, blank included.
        QTest::newRow("trailing blank") << "通话时长 12:34 " << true << "通话时长 12:34 " << false << "";
        // Listed separately because a regular expression's $ also matches just before a final line
        // break, which would let this text through as a length.
        QTest::newRow("trailing line break") << "通话时长 12:34\n" << true << "通话时长 12:34\n" << false << "";
        QTest::newRow("anything else") << "通话" << false << "通话" << false << "";
    }
    void callText() {
        QFETCH(QString, text);
        QFETCH(bool, mine);
        QFETCH(QString, label);
        QFETCH(bool, missed);
        QFETCH(QString, duration);
        const CallContent c = parseCallContent(text, mine);
        QCOMPARE(c.label, label);
        QCOMPARE(c.missed, missed);
        QCOMPARE(c.duration.value_or(QString()), duration);
        // value_or above makes an absent duration and an empty one look alike; this tells them
        // apart, so a missing length must be nullopt and not an empty string.
        QCOMPARE(c.duration.has_value(), !duration.isEmpty());
    }

    // Only the call-again icon starts a call, of the record's kind; without
    // onCallAgain (groups) it does nothing; the rest keeps the row's gestures.
    void callAgain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withCallback");
        // The video flag of each call expected, in order. A single entry therefore also proves
        // that one tap starts one call.
        QTest::addColumn<QList<bool>>("calls");
        QTest::newRow("voice") << "语音通话 0:12" << true << QList<bool>{false};
        QTest::newRow("video") << "视频通话 0:12" << true << QList<bool>{true};
        QTest::newRow("group, no callback") << "视频通话 0:12" << false << QList<bool>{};
    }
    void callAgain() {
        QFETCH(QString, text);
        QFETCH(bool, withCallback);
        QFETCH(QList<bool>, calls);
        // Declared before the row because the callback stored in the row holds a reference to it.
        QList<bool> made;
        MessageBubble row;
        row.message = itemOf(MessageItemType::call, text, true);
        if (withCallback) row.callbacks.onCallAgain = [&](bool video) { made << video; };
        test::BubbleContextStub ctx;
        const MessageBubble::Layout l = row.layout(800, 1000, false, ctx);
        QVERIFY(l.bubble.width() <= CallRecordBubble::kMaxWidth);
        // The spot is there in the group case too; without a callback it is the tap that has no
        // effect, not the icon that disappears.
        QCOMPARE(l.kind->spots.size(), 1);
        // Spot rectangles are relative to the bubble, while hitTest takes points in the row's
        // coordinates, hence the shift by the bubble's corner.
        const QRectF icon = l.kind->spots.first().rect.translated(l.bubble.topLeft());
        row.tap(MessageBubble::hitTest(l, icon.center()), false, ctx);
        QCOMPARE(made, calls);
        // The label's side of the bubble is no spot.
        QCOMPARE(MessageBubble::hitTest(l, l.bubble.topLeft() + QPointF(20, l.bubble.height() / 2)).target,
                 MessageBubble::Hit::Target::column);
    }

    // A record the server has not numbered has no time yet: its time line
    // starts with the blank before the length; it still lays out.
    void unconfirmedRecordLaysOut() {
        test::BubbleContextStub ctx;
        MessageBubble row;
        row.message = itemOf(MessageItemType::call, QStringLiteral("通话时长 5:07"), true, 0);
        const MessageBubble::Layout l = row.layout(800, 1000, false, ctx);
        // Comes to 54: 8 + 22 + 1 + 16 + 8, less 1 of tolerance. A lower bound leaves room for
        // fonts that give taller lines.
        QVERIFY(l.bubble.height() >= 8 + 16 * 1.375 + 1 + 16 + 8 - 1);
    }

    // A card without a name says "用户"; an empty name stays empty; without a
    // user id it cannot be opened.
    void contactCard_data() {
        // Optional columns keep "no name" and "empty name" apart, since the two are shown
        // differently.
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("userId");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("opens");
        QTest::newRow("named") << std::optional<QString>(QStringLiteral("小王")) << std::optional<QString>("u-5")
                               << "小王" << true;
        QTest::newRow("no name") << std::optional<QString>() << std::optional<QString>("u-5") << "用户" << true;
        QTest::newRow("empty name") << std::optional<QString>(QString()) << std::optional<QString>("u-5") << ""
                                    << true;
        QTest::newRow("no user id") << std::optional<QString>(QStringLiteral("小王")) << std::optional<QString>()
                                    << "小王" << false;
    }
    void contactCard() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, userId);
        QFETCH(QString, shown);
        QFETCH(bool, opens);
        MessageBubble row;
        row.message = itemOf(MessageItemType::contact, QString(), false);
        row.message.contactName = name;
        row.message.contactUserId = userId;
        // Set in each case although no row expects it: a card without a name falls back to "用户",
        // not to the username.
        row.message.contactUsername = QStringLiteral("xiaowang");
        QCOMPARE(ContactCardBubble::displayName(row.message), shown);
        test::BubbleContextStub ctx;
        const MessageBubble::Layout l = row.layout(800, 1000, false, ctx);
        QVERIFY(l.bubble.width() <= ContactCardBubble::kMaxWidth);
        const MessageBubble::Hit hit = MessageBubble::hitTest(l, l.bubble.center());
        // The centre of the card is a spot when there is someone to open; otherwise the hit falls
        // through to the column, as on a plain part of the row.
        QCOMPARE(hit.target, opens ? MessageBubble::Hit::Target::spot : MessageBubble::Hit::Target::column);
    }
};

LIRUNE_TEST_MAIN(CallAndCardBubbleTest)
#include "call_and_card_bubble_test.moc"
