/*
 * Lays out text messages and checks what comes out: large emoji or a text bubble, the bubble's
 * size, and the spots that take taps. A message goes into a spec, the kind registered for text
 * turns the spec and a width into a layout, and the tests read sizes and spots from it. The link
 * test goes through the whole row instead, from layout to hit test to tap. The last tests call the
 * link functions directly, without a bubble.
 */
#include "bubble_context_stub.h"
#include "core/theme/app_fonts.h"
#include "core/utils/link_utils.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/emoji_bubble.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "features/chat/widgets/message_bubble/plain_bubble.h"
#include "features/chat/widgets/message_bubble/pure_emoji.h"
#include "features/chat/widgets/message_bubble/text_bubble.h"
#include "test_main.h"

#include <QFontMetricsF>
#include <QUrl>

using namespace lirune;

namespace {

MessageItem textMessage(const QString &content, bool mine = true, bool edited = false) {
    MessageItem m;
    m.id = QStringLiteral("m-1");
    m.chatId = QStringLiteral("c-1");
    m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-9");
    m.senderName = mine ? QStringLiteral("我") : QStringLiteral("Ann");
    m.content = content;
    m.isMine = mine;
    m.isEdited = edited;
    m.seq = 3;
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
    return m;
}

// The spec keeps the addresses of both arguments, so the message and the callbacks must outlive
// it. The tests hold them in local variables for that reason.
BubbleSpec specOf(const MessageItem &m, const BubbleCallbacks &callbacks) {
    BubbleSpec s;
    s.message = &m;
    s.tone = bubbleTone(QColor::fromRgba(0xFFEFFEDD), Qt::white, m.isMine);
    s.callbacks = &callbacks;
    return s;
}

} // namespace

class TextBubbleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One to three emoji alone are large emoji, sized by their count; anything
    // else is a text bubble.
    void pureEmoji_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("count"); // 0: a text bubble
        // Blanks around the emoji are ignored and the count is 1, while a blank between two emoji,
        // as in the last row, makes the message text.
        QTest::newRow("one, blanks and a line break") << QStringLiteral("  😀 \n") << 1;
        QTest::newRow("three") << QStringLiteral("😀🎉🚀") << 3;
        QTest::newRow("four") << QStringLiteral("😀🎉🚀🌟") << 0;
        QTest::newRow("emoji and a letter") << QStringLiteral("😀a") << 0;
        // Four people and three zero-width joiners are seven code points but one grapheme cluster,
        // so counting code points would turn this into a text bubble.
        QTest::newRow("ZWJ family is one") << QStringLiteral("👨‍👩‍👧‍👦") << 1;
        // The skin tone modifier joins the thumb before it: three code points, two clusters.
        QTest::newRow("skin tone is one") << QStringLiteral("👍🏽👍") << 2;
        // The cluster is drawn as an emoji, but its first code point is the plain digit 1, and
        // that makes it text.
        QTest::newRow("keycap starts with a digit") << QStringLiteral("1️⃣") << 0;
        QTest::newRow("heart with selector") << QStringLiteral("❤️") << 1;
        QTest::newRow("flag pair") << QStringLiteral("🇨🇳") << 1;
        // Regional indicators pair up in order, so four of them give two flags, and the sun makes
        // three clusters.
        QTest::newRow("two flags and a sun") << QStringLiteral("🇨🇳🇯🇵☀") << 3;
        QTest::newRow("blanks only") << QStringLiteral(" \t\n") << 0;
        QTest::newRow("Chinese") << QStringLiteral("好") << 0;
        QTest::newRow("emoji, blank, emoji") << QStringLiteral("😀 😀") << 0; // the blank is a cluster
    }
    void pureEmoji() {
        QFETCH(QString, content);
        QFETCH(int, count);
        const std::optional<EmojiInfo> info = detectPureEmoji(content);
        // No result is compared as 0, the value the rows use for a text bubble.
        QCOMPARE(info ? info->count : 0, count);
        if (info) QCOMPARE(info->clusters.size(), count);

        const MessageItem m = textMessage(content);
        const BubbleCallbacks cb;
        test::BubbleContextStub ctx;
        const BubbleKind &kind = BubbleKinds::forType(MessageItemType::text);
        const auto layout = kind.layout(specOf(m, cb), 600, ctx);
        // The layout's dynamic type shows which way the text kind went: the cast gives null for
        // anything but the large emoji layout.
        const auto *emoji = dynamic_cast<const EmojiBubbleLayout *>(layout.get());
        QCOMPARE(emoji != nullptr, count > 0);
        if (emoji) {
            // The side shrinks as the count grows, so the emoji row is 100 wide for one, 2 * 80 =
            // 160 for two and 3 * 64 = 192 for three.
            const double side = count == 1 ? 100 : count == 2 ? 80 : 64;
            QCOMPARE(emoji->side, side);
            QCOMPARE(emoji->emojiRect.width(), side * count);
            QVERIFY(layout->size.height() >= side);
        }
    }

    // The large emoji of a reply show no quote; the other raw-text kinds are
    // text bubbles.
    void emojiReplyHasNoQuote() {
        // The message is someone else's, since the test also expects a sender line; the quote is
        // attached before the layout is made, so its absence is the layout's choice.
        MessageItem m = textMessage(QStringLiteral("😀"), false);
        auto reply = std::make_shared<QuotedReply>();
        reply->content = QStringLiteral("earlier");
        m.replyTo = reply;
        const BubbleCallbacks cb;
        test::BubbleContextStub ctx;
        BubbleSpec spec = specOf(m, cb);
        spec.showSender = true;
        const auto layout = BubbleKinds::forType(MessageItemType::text).layout(spec, 600, ctx);
        QVERIFY(dynamic_cast<const EmojiBubbleLayout *>(layout.get()));
        bool quote = false, sender = false;
        for (const BubbleSpot &s : layout->spots) {
            quote = quote || s.id == BubbleSpot::kQuote;
            sender = sender || s.id == BubbleSpot::kSenderLine;
        }
        QVERIFY(!quote);
        QVERIFY(sender); // another's first row in a group keeps its sender line
        for (MessageItemType t : {MessageItemType::system, MessageItemType::poll, MessageItemType::location,
                                  MessageItemType::gif, MessageItemType::audio})
            QVERIFY(BubbleKinds::hasOwnKind(t));
    }

    // The box after the last line: it widens the bubble while it fits beside
    // the last line and pushes the bubble one line taller when it does not.
    void reservedBox_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<double>("reserved");
        // The edited mark widens the box by 34 on an own message (54 to 88) and by 24 on another's
        // (42 to 66).
        QTest::newRow("own") << true << false << 54.0;
        QTest::newRow("other") << false << false << 42.0;
        QTest::newRow("own, edited") << true << true << 88.0;
        QTest::newRow("other, edited") << false << true << 66.0;
    }
    void reservedBox() {
        QFETCH(bool, mine);
        QFETCH(bool, edited);
        QFETCH(double, reserved);
        const QString text = QStringLiteral("Hello there 你好");
        const QFont font = theme::appFont(PlainBubble::kFontSize, QFont::Normal, PlainBubble::kLetterSpacing);
        // Measured with the bubble's own font, size and letter spacing. With any other font the
        // margins of 2 used below would say nothing about the real limit.
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double pads = 26; // 12 + 14 whichever side the tail is on
        const MessageItem m = textMessage(text, mine, edited);
        const BubbleCallbacks cb;
        test::BubbleContextStub ctx;
        const BubbleKind &kind = BubbleKinds::forType(MessageItemType::text);
        // One line is 8 + 23.8 + 8 = 39.8, rounded up to 40. Two lines are 8 + 47.6 + 8 = 63.6,
        // rounded up to 64.
        const double oneLine = std::ceil(8 + 17 * 1.4 + 8);
        const double twoLines = std::ceil(8 + 2 * 17 * 1.4 + 8);

        // The width offered is 2 more than text and box need together, so the box stays beside the
        // text and the height is that of one line.
        const auto fits = kind.layout(specOf(m, cb), pads + textWidth + reserved + 2, ctx);
        QCOMPARE(fits->size.height(), oneLine);
        QVERIFY(fits->size.width() >= pads + textWidth + reserved - 1);

        // Now the width is 2 too small for both. The text alone still fits, because the box is far
        // wider than 2, so the second line comes from the box and not from wrapped text.
        const auto pushed = kind.layout(specOf(m, cb), pads + textWidth + reserved - 2, ctx);
        QCOMPARE(pushed->size.height(), twoLines);
    }

    // Only the addresses take taps: each is its own spot and opens the
    // address, "www." with https in front; the rest of the text is no spot.
    void linkSpots() {
        const QString text = QStringLiteral("看 www.example.com/a 和 HTTPS://x.org/q?z=1 好");
        const MessageItem m = textMessage(text, false);
        const BubbleCallbacks cb;
        test::BubbleContextStub ctx;
        MessageBubble row;
        row.message = m;
        const MessageBubble::Layout layout = row.layout(900, 1200, false, ctx);
        QList<QUrl> opened;
        // The opener is shared by the whole process. This one records addresses instead of opening
        // them, and it refers to the local list, so the end of the test takes it out again.
        LinkUtils::setOpener([&](QWidget *, const QUrl &url) { opened << url; });

        QList<int> ids;
        for (const BubbleSpot &s : layout.kind->spots) ids << s.id;
        // The links are numbered from 0 in text order. Comparing the full list also shows that
        // this row has no further spots.
        QCOMPARE(ids, (QList<int>{0, 1}));
        for (const BubbleSpot &s : layout.kind->spots) {
            // Spot rectangles are relative to the bubble while the hit test takes row coordinates,
            // so the bubble's corner is added first.
            const MessageBubble::Hit hit =
                MessageBubble::hitTest(layout, layout.bubble.topLeft() + s.rect.center());
            QCOMPARE(hit.target, MessageBubble::Hit::Target::spot);
            QVERIFY(row.tap(hit, false, ctx));
        }
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/a")),
                                      QUrl(QStringLiteral("HTTPS://x.org/q?z=1"))}));
        // The first character and the last one are plain text: the row's own gestures.
        const QRectF first = layout.kind->spots.first().rect.translated(layout.bubble.topLeft());
        // Eight pixels left of the first link is outside its spot but still inside the bubble, so
        // the hit falls through to the column.
        const MessageBubble::Hit before = MessageBubble::hitTest(layout, QPointF(first.left() - 8, first.center().y()));
        QCOMPARE(before.target, MessageBubble::Hit::Target::column);
        const MessageBubble::Hit end =
            MessageBubble::hitTest(layout, QPointF(layout.bubble.right() - 20, first.center().y()));
        QCOMPARE(end.target, MessageBubble::Hit::Target::column);
        LinkUtils::setOpener({});
    }

    // What a tapped link opens: web addresses only.
    void webUrl_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("url"); // empty: opens nothing
        QTest::newRow("www") << "www.a.com" << "https://www.a.com";
        QTest::newRow("http kept") << "http://a.com/x" << "http://a.com/x";
        // QUrl lowercases the scheme when it parses, so the expected address is written in lower
        // case.
        QTest::newRow("capital scheme") << "HTTPS://a.com" << "https://a.com";
        QTest::newRow("not an address") << "javascript:alert(1)" << "";
        // The scheme is a web one here, so checking the scheme alone would let this through; a
        // host is required too.
        QTest::newRow("no host") << "https://" << "";
    }
    void webUrl() {
        QFETCH(QString, link);
        QFETCH(QString, url);
        const QUrl got = LinkUtils::webUrl(link);
        if (url.isEmpty()) QVERIFY(got.isEmpty());
        else QCOMPARE(got, QUrl(url));
    }

    // Links run until whitespace (any kind), "<" or ">": punctuation right
    // after them belongs to them.
    void linkRanges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("full stop and comma") << "see http://a.b/c.，next" << QStringList{"http://a.b/c.，next"};
        QTest::newRow("angle brackets") << "<www.a.com>" << QStringList{"www.a.com"};
        // U+3000 is not an ASCII blank, so the end of a link has to be found with a Unicode
        // whitespace test.
        QTest::newRow("ideographic space") << QStringLiteral("www.a.com\u3000好") << QStringList{"www.a.com"};
        QTest::newRow("two links") << "http://x.y and WWW.z.q" << QStringList{"http://x.y", "WWW.z.q"};
        // Another scheme does not start a link, even with "://" after it.
        QTest::newRow("none") << "ftp://a.b" << QStringList{};
    }
    void linkRanges() {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QStringList got;
        for (const LinkUtils::Range &r : LinkUtils::links(text)) got << text.mid(r.start, r.length);
        QCOMPARE(got, links);
        // The yes-or-no check must agree with the list of ranges: true exactly when at least one
        // link was found.
        QCOMPARE(LinkUtils::containsLink(text), !links.isEmpty());
    }
};

LIRUNE_TEST_MAIN(TextBubbleTest)
#include "text_bubble_test.moc"
