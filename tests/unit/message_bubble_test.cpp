/*
 * Checks message rows through their parts and as a whole: times, status icons, colours, reaction
 * chips, quotes, outlines and the stored appearance settings. Most tests build a message with
 * groupMessage(), put it in a MessageBubble, call layout() with a stub context and inspect the
 * returned geometry; hit tests, taps and painting then work from that same layout. A few tests
 * paint into an image and read pixels back. The settings tests share the one Preferences instance,
 * so each clears it before and after use.
 */
#include "core/theme/chat_background.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "features/chat/widgets/message_bubble/plain_bubble.h"
#include "features/chat/widgets/message_bubble/reaction_chips.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/avatar_painter.h"
#include "test_main.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <map>

using namespace lirune;

namespace {

// Lets rows be laid out and painted without a window: there is no widget and no avatar picture,
// and requests to repaint or lay out again lead to callbacks that do nothing. A test that changes
// a row must therefore call layout() itself.
class BubbleContextStub final : public BubbleContext {
public:
    std::function<void()> repaintLater() override { return [] {}; }
    std::function<void()> relayoutLater() override { return [] {}; }
    QImage avatarPicture(const AvatarSpec &) override { return {}; }
    QWidget *widget() const override { return nullptr; }

protected:
    // Returns a reference to the map's own entry, so the caller can fill it in place. The first
    // request for a type creates an empty pointer, and std::map keeps the reference valid while
    // entries for other types are added.
    std::unique_ptr<BubbleState> &stateSlot(std::type_index type) override { return _states[type]; }

private:
    std::map<std::type_index, std::unique_ptr<BubbleState>> _states;
};

// The common message of these tests. The defaults describe a confirmed message, with a positive
// seq and status sent; tests of unconfirmed ones pass their own values.
MessageItem groupMessage(bool mine, qint64 seq = 7, MessageStatus status = MessageStatus::sent) {
    MessageItem m;
    m.id = QStringLiteral("m-1");
    m.chatId = QStringLiteral("c-1");
    m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-42");
    m.senderName = mine ? QStringLiteral("我") : QStringLiteral("Bob");
    m.content = QStringLiteral("你好，今天怎么样？");
    m.isMine = mine;
    m.seq = seq;
    m.status = status;
    // The expected time text "09:05" and the width measured for it in the font test rest on this
    // hour and minute.
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
    return m;
}

// Gives each reaction its own id, u0, u1 and so on, so that equal emojis come from different ids
// and are not repeats of one entry.
MessageReactions reactions(const QStringList &emojis) {
    auto list = std::make_shared<QList<MessageReaction>>();
    int i = 0;
    for (const QString &e : emojis) list->append({e, QStringLiteral("u%1").arg(i++), QString(), Timestamp()});
    return list;
}

bool pathHas(const QPainterPath &path, double x, double y) { return path.contains(QPointF(x, y)); }

} // namespace

class MessageBubbleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A message the server has not numbered has no time and a spinner; once
    // confirmed it reads HH:mm with a single check.
    void timeAndStatus_data() {
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("time");
        QTest::addColumn<double>("iconSize");
        QTest::addColumn<bool>("animates");
        QTest::newRow("sending") << qint64(0) << int(MessageStatus::sending) << "" << 14.0 << true;
        // The time depends on seq and the spinner on the status: a failed message with seq -1 has
        // no time either, but its icon is the still 16 px one.
        QTest::newRow("negative seq") << qint64(-1) << int(MessageStatus::failed) << "" << 16.0 << false;
        QTest::newRow("sent") << qint64(12) << int(MessageStatus::sent) << "09:05" << 16.0 << false;
        QTest::newRow("read") << qint64(12) << int(MessageStatus::read) << "09:05" << 16.0 << false;
    }
    void timeAndStatus() {
        QFETCH(qint64, seq);
        QFETCH(int, status);
        QFETCH(QString, time);
        QFETCH(double, iconSize);
        QFETCH(bool, animates);
        const MessageItem m = groupMessage(true, seq, MessageStatus(status));
        QCOMPARE(bubbleTime(m), time);
        const BubbleTimeRow::Parts parts = BubbleTimeRow::of(m, true);
        QCOMPARE(parts.time, time);
        QVERIFY(parts.showStatus);
        QCOMPARE(StatusIcon::size(parts.status).width(), iconSize);
        QCOMPARE(StatusIcon::animates(parts.status), animates);
        // The plain bubble asks for frames exactly while its spinner turns.
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = m;
        QCOMPARE(row.animates(false, ctx), animates);
    }

    void statusColours() {
        // An arbitrary colour that no status uses itself, so finding it in the result shows that
        // it was passed through.
        const QColor given(0x12, 0x34, 0x56);
        QCOMPARE(StatusIcon::colorFor(MessageStatus::read, given).rgba(), QRgb(0xFF4FAE4E));
        QCOMPARE(StatusIcon::colorFor(MessageStatus::failed, given).rgba(), QRgb(0xFFE53935));
        QCOMPARE(StatusIcon::colorFor(MessageStatus::delivered, given), given);
        // Others' messages have no status icon.
        QVERIFY(!BubbleTimeRow::of(groupMessage(false), true).showStatus);
    }

    // Text and time colours by the fill's luminance; exactly 0.5 counts as dark.
    void tone_data() {
        QTest::addColumn<double>("luminance");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<uint>("text");
        QTest::addColumn<uint>("time");
        QTest::newRow("white, own") << 1.0 << true << 0xFF000000u << 0xFF5D9B5Du;
        QTest::newRow("white, other") << 1.0 << false << 0xFF000000u << 0xFF888888u;
        // The comparison is strict: 0.5 itself gets white text, and the next row, a tiny step
        // above, gets black.
        QTest::newRow("exactly 0.5") << 0.5 << true << 0xFFFFFFFFu << 0x99FFFFFFu;
        QTest::newRow("just above 0.5") << 0.5000001 << false << 0xFF000000u << 0xFF888888u;
        QTest::newRow("black") << 0.0 << false << 0xFFFFFFFFu << 0x99FFFFFFu;
    }
    void tone() {
        QFETCH(double, luminance);
        QFETCH(bool, mine);
        QFETCH(uint, text);
        QFETCH(uint, time);
        // The luminance is passed beside the fill, so the limit can be met exactly. The grey is
        // the same in every row and does not decide the text colours.
        const BubbleTone t = bubbleToneForLuminance(Qt::gray, luminance, mine);
        QCOMPARE(t.text.rgba(), QRgb(text));
        QCOMPARE(t.time.rgba(), QRgb(time));
    }

    void luminanceOfFills() {
        QCOMPARE(relativeLuminance(Qt::white), 1.0);
        QCOMPARE(relativeLuminance(Qt::black), 0.0);
        // The default fills are light: black text on both.
        QCOMPARE(bubbleTone(QColor::fromRgba(0xFFEFFEDD), Qt::white, true).text.rgba(), QRgb(0xFF000000));
        // A mid grey (0x76 ≈ 0.18 luminance) is dark.
        QCOMPARE(bubbleTone(QColor(0x76, 0x76, 0x76), Qt::white, true).text.rgba(), QRgb(0xFFFFFFFF));
        // 0xBC is 188 / 255 = 0.737 as a plain fraction, but about 0.503 once the sRGB curve is
        // undone. The check would fail if the channels were averaged without that step.
        QVERIFY(qAbs(relativeLuminance(QColor(0xBC, 0xBC, 0xBC)) - 0.5) < 0.01);
    }

    void senderColourFollowsTheSharedHash() {
        // "abc" hashes to 756227931: index 3 of the palette.
        QCOMPARE(senderNameColor(QStringLiteral("abc")).rgba(), QRgb(0xFFE91E63));
        // 548289884 leaves a remainder of 4 when divided by 8, the fifth palette entry. The hash
        // is unsigned, so the remainder cannot become a negative index.
        QCOMPARE(senderNameColor(QStringLiteral("12345")).rgba(), kSenderNameColors[548289884u % 8]);
        QCOMPARE(senderNameColor(QString()).rgba(), kSenderNameColors[1]);
        // Name style wins over the id colour; the id colour otherwise.
        MessageItem m = groupMessage(false);
        m.senderId = QStringLiteral("abc");
        QCOMPARE(BubbleSenderLine::nameColor(m, false).rgba(), QRgb(0xFFE91E63));
        // The sender id stays "abc", so a different colour can only come from the name style. The
        // check does not fix which colour that is.
        m.senderNicknameColor = QStringLiteral("name:5");
        QVERIFY(BubbleSenderLine::nameColor(m, false).rgba() != QRgb(0xFFE91E63));
    }

    // 👍 👍 ❤ gives two chips in first-seen order, the first counting 2.
    void reactionGrouping() {
        // The list made here is destroyed at the end of the statement, so the groups must hold
        // their own data and not point into it.
        const QList<ReactionGroup> groups =
            ReactionChips::group(*reactions({QStringLiteral("👍"), QStringLiteral("👍"), QStringLiteral("❤")}));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0], (ReactionGroup{QStringLiteral("👍"), 2}));
        QCOMPARE(groups[1], (ReactionGroup{QStringLiteral("❤"), 1}));
        // Only a count above 1 takes room: the counted chip is wider.
        const auto l = ReactionChips::layout(groups, 300, false);
        QCOMPARE(l.chips.size(), 2);
        QVERIFY(l.chips[0].width() > l.chips[1].width());
        // The chips are floating-point rectangles, whose right() is left plus width without the
        // one pixel that integer rectangles lose. The next chip therefore starts exactly one gap
        // later.
        QCOMPARE(l.chips[1].left(), l.chips[0].right() + ReactionChips::kGap);
        // A message without reactions gives no groups, so nothing has to be laid out for it.
        QVERIFY(ReactionChips::group({}).isEmpty());
    }

    // Widths measured before the application's font changed are not used
    // after it: the time row is measured in the font as it is now.
    void timeRowFollowsTheApplicationFont() {
        const MessageItem m = groupMessage(true, 12, MessageStatus::read);
        // This first measurement matters beyond its value: it gives a kept width the chance to
        // exist before the font changes. Without it an outdated width could not show up below.
        const double before = BubbleTimeRow::of(m, true).timeWidth;
        const QFont original = QGuiApplication::font();
        QFont spaced = original;
        // Spacing adds 4 px to each of the five characters of "09:05", enough to make the width
        // clearly different whatever font the machine has.
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        QGuiApplication::setFont(spaced);
        const double after = BubbleTimeRow::of(m, true).timeWidth;
        const double now = QFontMetricsF(BubbleTimeRow::font()).horizontalAdvance(QStringLiteral("09:05"));
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the spaced font in place for the tests that follow.
        QGuiApplication::setFont(original);
        QVERIFY(after > before);
        QCOMPARE(after, now);
        // Going back to the first font must give the first width again, so a width taken in the
        // spaced font must not survive either.
        QCOMPARE(BubbleTimeRow::of(m, true).timeWidth, before);
    }

    void reactionChipsWrapAndAlign() {
        QList<ReactionGroup> many;
        // Each count is 3, so every chip also carries a number. Eight such chips cannot share a
        // line of 120 px.
        for (const char *e : {"😀", "😂", "😍", "👍", "🎉", "🔥", "🙏", "💯"}) many.append({QString::fromUtf8(e), 3});
        const auto l = ReactionChips::layout(many, 120, true);
        QVERIFY(l.size.width() <= 120);
        QVERIFY(l.chips.last().top() > l.chips.first().top()); // wrapped onto further lines
        // Own messages: every line ends at the right edge.
        QCOMPARE(l.chips.last().right(), l.size.width());
    }

    // Rows of a sender group: the avatar on the last row, an empty space on
    // the others, the sender line only on the first.
    // Every kind keeps the group spacing and the avatar column; only the
    // text bubble carries the sender line (the wallet cards are drawn whole).
    void groupRows_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("avatar");
        QTest::addColumn<bool>("senderLine");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        const std::pair<const char *, MessageItemType> kinds[] = {
            {"text", MessageItemType::text}, {"red packet", MessageItemType::redPacket},
            {"transfer", MessageItemType::transfer}};
        for (const auto &kind : kinds) {
            // The sender line is expected only where the row is a text and also first in its
            // group, which is why this value fills that column in just the "first" and "alone"
            // rows.
            const bool text = kind.second == MessageItemType::text;
            // Starts a row and streams the type column, then hands back the row so that the caller
            // adds the other six values in column order. The name is built by kind and position,
            // so a failure tells both.
            const auto row = [&kind](const char *position) -> QTestData & {
                return QTest::addRow("%s, %s", kind.first, position) << int(kind.second);
            };
            // A side that touches a neighbour of the same group has 2 px, an outer side 8 px.
            // "first" and "last" mix the two.
            row("middle") << false << false << false << false << 2.0 << 2.0;
            row("first") << true << false << false << text << 8.0 << 2.0;
            row("last") << false << true << true << false << 2.0 << 8.0;
            row("alone") << true << true << true << text << 8.0 << 8.0;
        }
    }
    void groupRows() {
        QFETCH(int, type);
        QFETCH(bool, first);
        QFETCH(bool, last);
        QFETCH(bool, avatar);
        QFETCH(bool, senderLine);
        QFETCH(double, top);
        QFETCH(double, bottom);
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(false);
        row.message.type = MessageItemType(type);
        row.isFirstInGroup = first;
        row.isLastInGroup = last;
        row.showSender = true;
        // The first number is the width of the row, the second the window width from which the
        // bubble's largest share is taken.
        const auto l = row.layout(600, 1000, false, ctx);
        QCOMPARE(!l.avatar.isEmpty(), avatar);
        // With or without the avatar, the bubble starts after the 32 px column and its gap.
        QCOMPARE(l.bubble.left(), 8.0 + 32 + 8);
        bool hasSenderSpot = false;
        for (const BubbleSpot &s : l.kind->spots) hasSenderSpot |= s.id == BubbleSpot::kSenderLine;
        QCOMPARE(hasSenderSpot, senderLine);
        QCOMPARE(l.column.top() >= top, true);
        // The space below is measured from whichever reaches lower, since a short bubble can end
        // above the bottom of the 32 px avatar. A row without an avatar counts it as 0, leaving
        // the column to decide.
        QCOMPARE(l.size.height() - std::max(l.column.bottom(), l.avatar.isEmpty() ? 0.0 : l.avatar.bottom()), bottom);
        // This holds exactly when the avatar reaches at least as far down as the bubble column, so
        // the avatar cannot float above the bottom of a tall bubble.
        if (avatar) QCOMPARE(l.avatar.bottom(), std::max(l.column.bottom(), l.avatar.bottom()));
        QCOMPARE(MessageBubble::hitTest(l, l.bubble.center()).target != MessageBubble::Hit::Target::none, true);
    }

    // Own messages sit at the right without an avatar column and may take
    // 75 % of the window; others' beside the avatar column 70 %.
    void bubbleColumnWidth_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("showSender");
        QTest::addColumn<double>("factor");
        QTest::newRow("own") << true << true << 0.75;
        QTest::newRow("other in a group") << false << true << 0.70;
        // Without senders there is no avatar column, so another person's message gets the same
        // share as an own one.
        QTest::newRow("other in a private chat") << false << false << 0.75;
    }
    void bubbleColumnWidth() {
        QFETCH(bool, mine);
        QFETCH(bool, showSender);
        QFETCH(double, factor);
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(mine);
        // Long enough to need several lines at these widths, so the bubble grows to its limit and
        // the limit can be measured.
        row.message.content = QString(400, QLatin1Char('x'));
        row.showSender = showSender;
        // The row is 1000 wide but the share is taken from 800: at most 600 px for a factor of
        // 0.75 and 560 px for 0.70. Different numbers show which width is used for what.
        const auto l = row.layout(1000, 800, false, ctx);
        QVERIFY2(l.bubble.width() <= 800 * factor + 0.5, qPrintable(QString::number(l.bubble.width())));
        // Lines break between whole characters, so the bubble may end a little short of its limit.
        // 30 px allows for that and still tells a full bubble from one that ignored the factor.
        QVERIFY(l.bubble.width() > 800 * factor - 30);
        QVERIFY(l.avatar.isEmpty() || !mine);
        // An own bubble ends 8 px before the row's edge, at 992, measured from the row width and
        // not from the window width.
        if (mine) QCOMPARE(l.bubble.right(), 1000.0 - 8);
        else QVERIFY(l.bubble.left() < 100);
    }

    void quoteSpotCallsReplyTap() {
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(false);
        // Only the carried reply is set and row.quote keeps its defaults, so the quote can be
        // tapped even when the quoted message is not loaded.
        row.message.replyTo = makeQuotedReply(QStringLiteral("old"), QStringLiteral("Ann"), QStringLiteral("earlier"));
        int taps = 0;
        row.callbacks.onReplyTap = [&] { ++taps; };
        const auto l = row.layout(600, 1000, false, ctx);
        // Points into the spots owned by the layout, so it may be used only while l exists.
        const BubbleSpot *quote = nullptr;
        for (const BubbleSpot &s : l.kind->spots)
            if (s.id == BubbleSpot::kQuote) quote = &s;
        QVERIFY(quote);
        // Spot rectangles count from the bubble's top-left corner, while hitTest() expects a point
        // in the row. Without adding the corner the point would land elsewhere.
        const auto hit = MessageBubble::hitTest(l, l.bubble.topLeft() + quote->rect.center());
        QCOMPARE(hit.target, MessageBubble::Hit::Target::spot);
        QVERIFY(row.tap(hit, false, ctx));
        QCOMPARE(taps, 1);
        // Without a reply callback the quote does nothing.
        row.callbacks.onReplyTap = nullptr;
        // The same hit is used again without a new layout: the callback is looked up when the tap
        // happens, and a false result says that nothing handled it.
        QVERIFY(!row.tap(hit, false, ctx));
    }

    // A quote reads as the reply preview's table has it for the quoted kind,
    // with the 32 px thumbnail of pictures and videos; a quote whose message
    // is not loaded shows the text it carries.
    void quoteFollowsTheQuotedKind_data() {
        QTest::addColumn<int>("type"); // -1: the quoted message is not loaded
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("thumb");
        using T = MessageItemType;
        QTest::newRow("album") << int(T::album) << QStringLiteral(R"([{"url":"/a.jpg"}])") << QString()
                               << QStringLiteral("相册") << false;
        QTest::newRow("picture") << int(T::image) << QString() << QStringLiteral("/uploads/p.jpg")
                                 << QStringLiteral("图片") << true;
        // A caption takes the place of the kind's label, but the thumbnail stays. The picture row
        // above has no caption and so shows the label.
        QTest::newRow("picture with caption") << int(T::image) << QStringLiteral("sunset") << QStringLiteral("/uploads/p.jpg")
                                              << QStringLiteral("sunset") << true;
        QTest::newRow("video") << int(T::video) << QString() << QStringLiteral("/uploads/v.jpg") << QStringLiteral("视频")
                               << true;
        QTest::newRow("voice") << int(T::voice) << QString() << QString() << QStringLiteral("语音消息") << false;
        // The content of a wallet message is JSON, and the label must appear in its place.
        QTest::newRow("red packet") << int(T::redPacket) << QStringLiteral(R"({"red_packet_id":"r"})") << QString()
                                    << QStringLiteral("[红包]") << false;
        QTest::newRow("transfer") << int(T::transfer) << QStringLiteral(R"({"transfer_id":"t"})") << QString()
                                  << QStringLiteral("[转账]") << false;
        QTest::newRow("not loaded") << -1 << QString() << QString() << QStringLiteral("earlier") << false;
    }
    void quoteFollowsTheQuotedKind() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, thumbnail);
        QFETCH(QString, line);
        QFETCH(bool, thumb);
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(false);
        row.message.replyTo = makeQuotedReply(QStringLiteral("old"), QStringLiteral("Ann"), QStringLiteral("earlier"));
        // With -1 row.quote stays untouched, and the text "earlier" carried by the reply is what
        // must be shown. In the other rows the loaded values have to win over that text.
        if (type >= 0) {
            row.quote.type = MessageItemType(type);
            row.quote.content = content;
            if (!thumbnail.isEmpty()) row.quote.thumbnail = thumbnail;
            row.quote.senderName = QStringLiteral("Ann");
        }
        const PlainBubble::ShownQuote shown = PlainBubble::shownQuote(row.spec(false));
        QCOMPARE(shown.sender, QStringLiteral("Ann"));
        QCOMPARE(shown.line, line);
        QCOMPARE(shown.thumbnail.kind != MediaPictureSource::Kind::none, thumb);
        // The thumbnail takes its room in the quote box.
        const auto l = row.layout(600, 1000, false, ctx);
        QRectF quoteBox;
        for (const BubbleSpot &s : l.kind->spots)
            if (s.id == BubbleSpot::kQuote) quoteBox = s.rect;
        // The rectangle stays empty when no quote spot is found, so this also checks that the
        // layout has one.
        QVERIFY(!quoteBox.isEmpty());
        // With a 32 px thumbnail the sum is 3 + 6 + 32 + 8 = 49 px. It is a lower bound only,
        // because the text beside the picture adds its own width.
        if (thumb) QVERIFY(quoteBox.width() >= 3 + 6 + PlainBubble::kQuoteThumb + 8);
    }

    void editedTextReservesTheWiderBox() {
        // A text just fitting beside the 54 px box of an own message no
        // longer fits beside the 88 px box of an edited one.
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(true);
        row.message.content = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij");
        PlainBubble plain;
        // Holds the row by reference and builds a fresh spec on each call, so the edited flag set
        // further down takes effect without a second helper.
        const auto measure = [&](double maxWidth) {
            return plain.layout(row.spec(false), maxWidth, ctx)->size.height();
        };
        // 2000 px is far more than 36 letters need, so this height stands for a single line. Later
        // heights are compared with it instead of with a number that would depend on the font.
        const double oneLine = measure(2000);
        double width = 2000;
        while (measure(width - 1) == oneLine) width -= 1; // narrowest width that keeps one line
        // The width found has no pixel to spare, so the 88 - 54 = 34 px by which the box grows
        // must push the text or the box onto another line.
        row.message.isEdited = true;
        QVERIFY(measure(width) > oneLine);
    }

    void previewTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << int(MessageItemType::text) << "hi" << "hi";
        // A system message returns its content unchanged even when it is JSON; it is neither read
        // nor replaced by a label.
        QTest::newRow("system raw") << int(MessageItemType::system) << "{\"a\":1}" << "{\"a\":1}";
        QTest::newRow("image") << int(MessageItemType::image) << "" << "[图片]";
        // The caption is trimmed and follows the label after one space.
        QTest::newRow("image caption") << int(MessageItemType::image) << " 看 " << "[图片] 看";
        QTest::newRow("voice") << int(MessageItemType::voice) << "" << "[语音]";
        QTest::newRow("red packet") << int(MessageItemType::redPacket) << "{}" << "[红包]";
        // A call has its text ready in the content, so no label is put before it.
        QTest::newRow("call") << int(MessageItemType::call) << "语音通话 1:02" << "语音通话 1:02";
    }
    void previewTexts() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        MessageItem m;
        m.type = MessageItemType(type);
        m.content = content;
        QCOMPARE(bubblePreviewText(m), expected);
    }

    // Outline of a painted bubble: sender-side corners 18 on the first row
    // and 4 otherwise; the tail only on the last row, about 6.1 px beyond the box.
    void bubbleOutline_data() {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::newRow("first and last") << true << true;
        QTest::newRow("middle") << false << false;
        QTest::newRow("last only") << false << true;
    }
    void bubbleOutline() {
        QFETCH(bool, first);
        QFETCH(bool, last);
        const QSizeF box(120, 60);
        const QPainterPath own = buildBubblePath(box, first, last, true);
        // Near the top-right corner: inside a radius-4 corner, outside a radius-18 one.
        QCOMPARE(pathHas(own, 118.5, 1.5), !first);
        // The far side's corners are always 18.
        QVERIFY(!pathHas(own, 1.5, 1.5));
        QVERIFY(!pathHas(own, 1.5, 58.5));
        // The tail beyond the box edge.
        QCOMPARE(pathHas(own, 123, 59), last);
        // The tail ends near 126.1, with 0.3 px allowed for the curve. Without a tail the outline
        // must end exactly at the box.
        if (last) QVERIFY(qAbs(own.boundingRect().right() - (120 + 6.1)) < 0.3);
        else QCOMPARE(own.boundingRect().right(), 120.0);
        // The tail grows sideways only, so the height of the outline is that of the box in each
        // case.
        QCOMPARE(own.boundingRect().bottom(), 60.0);
        // Others' outline: tail and shrinking corner on the left.
        const QPainterPath other = buildBubblePath(box, first, last, false);
        // The same checks mirrored: x = -3 lies as far outside on the left as 123 does on the
        // right.
        QCOMPARE(pathHas(other, -3, 59), last);
        QCOMPARE(pathHas(other, 1.5, 1.5), !first);
        QVERIFY(!pathHas(other, 118.5, 1.5));
        if (last) QVERIFY(qAbs(other.boundingRect().left() + 6.1) < 0.3);
    }

    void tailIsPainted() {
        // The tail's pixels beyond the box take the bubble colour.
        QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the page has to be filled before anything is
        // painted or compared.
        image.fill(Qt::white);
        QPainter p(&image);
        BubbleBackgroundPainter(QColor(0, 0, 255), true, true, true).paint(p, QRectF(10, 10, 120, 60));
        // Ends painting before the pixels are read, so that the image is no longer in use by the
        // painter.
        p.end();
        // The box begins at 10, so its right edge is at 130 and this pixel is 2 px beyond it, near
        // the bottom. The limits below leave room for smoothed edges.
        const QColor tail = image.pixelColor(10 + 122, 10 + 58);
        QVERIFY2(tail.blue() > 240 && tail.red() < 40, qPrintable(tail.name()));
        // Beyond the tail's reach the page stays white.
        QCOMPARE(image.pixelColor(10 + 128, 10 + 40), QColor(Qt::white));
        QCOMPARE(image.pixelColor(70, 40), QColor(0, 0, 255));
    }

    // Voice and file bubbles are rounded rectangles: on the last row of a
    // group no tail reaches beyond the box, and the sender-side bottom
    // corner is a full round one.
    void voiceAndFileBubblesHaveNoTail_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::newRow("voice") << MessageItemType::voice;
        QTest::newRow("file") << MessageItemType::file;
    }
    void voiceAndFileBubblesHaveNoTail() {
        QFETCH(MessageItemType, type);
        BubbleContextStub ctx;
        MessageBubble row;
        row.message = groupMessage(true);
        row.message.type = type;
        row.message.content.clear();
        // The name and size serve the file case and the duration the voice case. All are set for
        // both, so one body can test the two kinds.
        row.message.fileName = QStringLiteral("notes.pdf");
        row.message.mediaSize = 2048;
        row.message.duration = 7000;
        row.outgoingColor = QColor(0, 0, 255);
        const auto l = row.layout(600, 1000, false, ctx);
        // 20 spare rows below the layout keep the sampled points inside the image.
        QImage image(600, int(l.size.height()) + 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        row.paint(p, QPointF(0, 0), l, false, ctx);
        p.end();
        const QRectF box = l.bubble;
        // Where a tail would lie, 3 px beyond the sender-side edge at the bottom.
        const QColor beyond = image.pixelColor(int(box.right()) + 3, int(box.bottom()) - 2);
        QVERIFY2(beyond.red() > 200, qPrintable(beyond.name()));
        // The bottom-right corner is rounded off; the middle is the bubble.
        const QColor corner = image.pixelColor(int(box.right()) - 1, int(box.bottom()) - 1);
        QVERIFY2(corner.red() > 200, qPrintable(corner.name()));
        // Just below the top edge and halfway across, above the content, so the plain fill is
        // sampled and not an icon or text.
        QCOMPARE(image.pixelColor(int(box.center().x()), int(box.top()) + 3), QColor(0, 0, 255));
    }

    void repaintOnlyWhenColourOrFlagsChange() {
        // The reference for the cases below. The first compares an equal painter, and each later
        // one changes a single argument, so a value left out of the comparison is found by its own
        // line.
        const BubbleBackgroundPainter a(Qt::white, true, true, false);
        QVERIFY(!a.shouldRepaint(BubbleBackgroundPainter(Qt::white, true, true, false)));
        QVERIFY(a.shouldRepaint(BubbleBackgroundPainter(QColor(0xEF, 0xFE, 0xDD), true, true, false)));
        QVERIFY(a.shouldRepaint(BubbleBackgroundPainter(Qt::white, false, true, false)));
        QVERIFY(a.shouldRepaint(BubbleBackgroundPainter(Qt::white, true, false, false)));
        QVERIFY(a.shouldRepaint(BubbleBackgroundPainter(Qt::white, true, true, true)));
    }

    // Rounded-rectangle bubbles: 18 everywhere except the sender's side
    // where the bubble touches its group neighbours.
    void roundedCorners_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QList<double>>("corners"); // tl, tr, bl, br
        QTest::newRow("own alone") << true << true << true << QList<double>{18, 18, 18, 18};
        // Both corners on the sender's side are small because there is a neighbour above and
        // below. In the next row only the lower one is, as nothing of the group stands above.
        QTest::newRow("own middle") << true << false << false << QList<double>{18, 4, 18, 4};
        QTest::newRow("other first") << false << true << false << QList<double>{18, 18, 4, 18};
        QTest::newRow("other last") << false << false << true << QList<double>{4, 18, 18, 18};
    }
    void roundedCorners() {
        QFETCH(bool, mine);
        QFETCH(bool, first);
        QFETCH(bool, last);
        QFETCH(QList<double>, corners);
        const BubbleCorners c = bubbleCorners(mine, first, last);
        QCOMPARE((QList<double>{c.topLeft, c.topRight, c.bottomLeft, c.bottomRight}), corners);
    }

    void mediaSubtitle_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // Ten minutes past midnight: 23:50 is only 20 minutes earlier yet belongs to yesterday, so
        // days are compared by calendar date and not by elapsed hours.
        const QDateTime now(QDate(2026, 5, 10), QTime(0, 10));
        QTest::newRow("yesterday late") << QDateTime(QDate(2026, 5, 9), QTime(23, 50)) << now << "昨天 23:50";
        QTest::newRow("today") << QDateTime(QDate(2026, 5, 10), QTime(0, 1)) << now << "今天 00:01";
        QTest::newRow("this year") << QDateTime(QDate(2026, 3, 5), QTime(8, 0)) << now << "3月5日 08:00";
        // A date still to come within the year is written like a past one, without the year.
        QTest::newRow("later this year") << QDateTime(QDate(2026, 12, 31), QTime(9, 9)) << now << "12月31日 09:09";
        QTest::newRow("earlier year") << QDateTime(QDate(2025, 12, 31), QTime(23, 0)) << now << "2025年12月31日 23:00";
    }
    void mediaSubtitle() {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(lirune::mediaSubtitle(time, now), expected);
    }

    // Stored choices of the chat background and of the bubble colours.
    void chatBackgroundLoading_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("color"); // -1: not stored
        // The marker for "not stored" is -99 and not -1, to keep it well apart from the negative
        // index that one row really stores.
        QTest::addColumn<qint64>("index"); // -99: not stored
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<int>("preset"); // -1: no gradient
        QTest::newRow("nothing stored") << QString() << qint64(-1) << qint64(-99) << int(theme::ChatBackgroundType::solid) << -1;
        // A gradient stored without its index falls back to preset 3, not to the first one.
        QTest::newRow("gradient without index") << "gradient" << qint64(-1) << qint64(-99) << int(theme::ChatBackgroundType::gradient) << 3;
        // An index beyond the list is brought to the last preset, 5, and the negative one in the
        // next row to 0, so a stored number cannot reach outside the list.
        QTest::newRow("index 9") << "gradient" << qint64(-1) << qint64(9) << int(theme::ChatBackgroundType::gradient) << 5;
        QTest::newRow("index -2") << "gradient" << qint64(-1) << qint64(-2) << int(theme::ChatBackgroundType::gradient) << 0;
        // "pattern" loads as the solid default even though an index is stored, while the unknown
        // name in the next row loads as a gradient and does use its index.
        QTest::newRow("pattern") << "pattern" << qint64(-1) << qint64(1) << int(theme::ChatBackgroundType::solid) << -1;
        QTest::newRow("unknown name") << "Waves" << qint64(-1) << qint64(1) << int(theme::ChatBackgroundType::gradient) << 1;
        QTest::newRow("solid without colour") << "solid" << qint64(-1) << qint64(-99) << int(theme::ChatBackgroundType::solid) << -1;
        // 4278190335 is 0xFF0000FF, opaque blue. Colours with full alpha exceed a signed 32-bit
        // number, which is why this column is qint64.
        QTest::newRow("solid") << "solid" << qint64(4278190335) << qint64(-99) << int(theme::ChatBackgroundType::solid) << -1;
    }
    void chatBackgroundLoading() {
        QFETCH(QString, type);
        QFETCH(qint64, color);
        QFETCH(qint64, index);
        QFETCH(int, expectedType);
        QFETCH(int, preset);
        Preferences &prefs = Preferences::instance();
        // The preferences are shared by the whole program, and a failed check returns before the
        // clear at the end. Clearing here as well keeps such leftovers out of the next row.
        prefs.clear();
        if (!type.isEmpty()) prefs.setString(QStringLiteral("chat_bg_type"), type);
        if (color >= 0) prefs.setInt(QStringLiteral("chat_bg_color"), color);
        if (index != -99) prefs.setInt(QStringLiteral("chat_bg_gradient_index"), index);
        theme::ChatBackgroundNotifier n;
        // Called directly and after the values are stored, so the state can be read on the next
        // line without waiting for an event loop.
        n._loadBackground();
        QCOMPARE(int(n.state().type), expectedType);
        if (preset >= 0) QCOMPARE(n.state().gradient, theme::chatBackgroundGradients()[size_t(preset)]);
        else QVERIFY(!n.state().gradient);
        if (expectedType == int(theme::ChatBackgroundType::solid))
            QCOMPARE(*n.state().color, QRgb(color >= 0 && type == QLatin1String("solid") ? quint32(color) : 0xFFEDEDED));
        prefs.clear();
    }

    void chatBackgroundSettersStoreAndStopAfterDispose() {
        Preferences &prefs = Preferences::instance();
        prefs.clear();
        theme::ChatBackgroundNotifier n;
        n.setGradient(theme::chatBackgroundGradients()[1], 1);
        // A second notifier plays the part of a new start of the program: it can know the gradient
        // only from what the first one stored.
        theme::ChatBackgroundNotifier restarted;
        restarted._loadBackground();
        QCOMPARE(restarted.state().gradient, theme::chatBackgroundGradients()[1]);
        restarted.dispose();
        // The type must still read "gradient" after this call. A disposed notifier that went on
        // writing would replace the user's stored choice with "solid".
        restarted.setSolidColor(0xFF112233);
        QCOMPARE(prefs.getString(QStringLiteral("chat_bg_type")), QStringLiteral("gradient"));
        prefs.clear();
    }

    void bubbleColoursLoading() {
        Preferences &prefs = Preferences::instance();
        prefs.clear();
        BubbleColorNotifier fresh;
        fresh._loadColors();
        // With nothing stored, loading must leave the same values as a default-constructed
        // BubbleColors.
        QCOMPARE(fresh.state(), BubbleColors{});
        prefs.setInt(QStringLiteral("bubble_incoming_color"), 4294111986); // 0xFFF2F2F2
        // Only one of the two colours is stored along with the index, so the checks show that each
        // value is loaded on its own and a missing one does not discard the others.
        prefs.setInt(QStringLiteral("bubble_preset_index"), 7);
        BubbleColorNotifier stored;
        stored._loadColors();
        QCOMPARE(stored.state().incoming, QRgb(0xFFF2F2F2));
        QCOMPARE(stored.state().outgoing, QRgb(0xFFEFFEDD)); // the default where nothing is stored
        QCOMPARE(stored.presetIndex(), 7);
        prefs.clear();
    }
};

LIRUNE_TEST_MAIN(MessageBubbleTest)
#include "message_bubble_test.moc"
