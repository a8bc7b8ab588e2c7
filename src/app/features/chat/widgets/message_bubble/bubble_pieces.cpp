/*
 * Measures and paints the small text rows that bubbles share: the time row and the sender line.
 * Each has a measuring step that records its texts, widths and size in a struct, and a paint step
 * that places everything from that record without measuring the texts again. The two steps must
 * therefore use the same font store and add the same gaps in the same order. drawCachedText()
 * stands apart, with its own cache of prepared texts for callers that bring their own font.
 */
#include "features/chat/widgets/message_bubble/bubble_pieces.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_bubble/shaped_texts.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/emoji_images.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>

namespace lirune {

namespace {
constexpr double kBubbleTimeLineHeight = BubbleTimeRow::kFontSize * 1.2;
constexpr double kSenderEmojiGap = 4;
constexpr double kSenderEmojiSize = 14;

// The emoji family comes first so that emoji glyphs are taken from it, and the text family serves
// what it lacks.
QFont senderEmojiFont() {
    QFont f = theme::appFont(kSenderEmojiSize * 0.85);
    f.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    return f;
}

// The time row's texts: a chat repeats a few hundred times and one label.
ShapedTexts &bubbleTimeTexts() {
    static ShapedTexts texts([] { return BubbleTimeRow::font(); });
    return texts;
}
// Sender names in the two sizes of the sender line (text and emoji bubbles).
ShapedTexts &senderLineTexts(double size) {
    static ShapedTexts large([] { return theme::appFont(14, QFont::DemiBold); });
    static ShapedTexts small([] { return theme::appFont(13, QFont::DemiBold); });
    // The threshold sits between the two sizes, so 14 picks the large store and 13 the small one
    // without comparing doubles for equality. layout() and paint() pass the same size and so get
    // the same store.
    return size > 13.5 ? large : small;
}
// Used for the emoji's width only; BubbleSenderLine::paint() draws the emoji as an image.
ShapedTexts &senderEmojiTexts() {
    static ShapedTexts texts(senderEmojiFont);
    return texts;
}
} // namespace

// The cache is static and has no lock, so calls must all come from one thread.
void drawCachedText(QPainter &p, const QPointF &topLeft, const QString &text, const QFont &font) {
    // Keyed by the font's request (hashed and compared without making its
    // text form) and the text; forgotten when the fonts change.
    static QHash<std::pair<QFont, QString>, QStaticText> cache;
    static quint64 fontsSeen = 0;
    if (fontsSeen != fontGeneration()) {
        fontsSeen = fontGeneration();
        cache.clear();
    }
    const std::pair<QFont, QString> key(font, text);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Emptied as a whole rather than entry by entry, so it never holds more than 601 texts.
        if (cache.size() > 600) cache.clear();
        it = cache.insert(key, preparedStaticText(text, font));
    }
    p.setFont(font);
    p.drawStaticText(topLeft, *it);
}

QFont BubbleTimeRow::font() { return theme::appFont(kFontSize); }

BubbleTimeRow::Parts BubbleTimeRow::of(const MessageItem &message, bool withEditedLabel) {
    Parts p;
    p.time = bubbleTime(message);
    p.edited = withEditedLabel && message.isEdited;
    p.showStatus = message.isMine;
    p.status = message.status;
    return measured(std::move(p));
}

// Widths add up from left to right, in the order paint() advances: a label of 36, a time of 30, a
// gap of 3 and an icon of 14 make a row 83 wide.
BubbleTimeRow::Parts BubbleTimeRow::measured(Parts p) {
    ShapedTexts &texts = bubbleTimeTexts();
    if (p.edited) p.editedLabel = chat_texts::text(u"chat_edited_label");
    p.editedWidth = p.edited ? texts.width(p.editedLabel) : 0;
    p.timeWidth = texts.width(p.time);
    double w = p.editedWidth + p.timeWidth;
    double h = kBubbleTimeLineHeight;
    if (p.showStatus) {
        const QSizeF icon = StatusIcon::size(p.status);
        // The gap counts even when the time is still empty, as it does in paint().
        w += StatusIcon::kGap + icon.width();
        h = std::max(h, icon.height());
    }
    p.size = QSizeF(w, h);
    return p;
}

void BubbleTimeRow::paint(QPainter &p, const QPointF &topLeft, const Parts &parts, const QColor &timeColor,
                          const QColor &statusColor) {
    ShapedTexts &texts = bubbleTimeTexts();
    const double glyphTop = (kBubbleTimeLineHeight - texts.metrics().height()) / 2;
    // Centres the text line in the row, which is taller when the icon is: in a row of 16 the line
    // of 13.2 starts 1.4 down. glyphTop then centres the font's own height within that line.
    const double textTop = topLeft.y() + (parts.size.height() - kBubbleTimeLineHeight) / 2 + glyphTop;
    p.save();
    double x = topLeft.x();
    if (parts.edited) {
        QColor c = timeColor;
        // Multiplies the alpha the time colour already has, so a colour at 50 % gives a label at
        // 40 %.
        c.setAlphaF(c.alphaF() * 0.8f);
        p.setPen(c);
        texts.draw(p, QPointF(x, textTop), parts.editedLabel);
        x += parts.editedWidth;
    }
    if (!parts.time.isEmpty()) {
        p.setPen(timeColor);
        texts.draw(p, QPointF(x, textTop), parts.time);
        x += parts.timeWidth;
    }
    if (parts.showStatus) {
        const QSizeF icon = StatusIcon::size(parts.status);
        x += StatusIcon::kGap;
        StatusIcon::paint(p, QPointF(x, topLeft.y() + (parts.size.height() - icon.height()) / 2), parts.status,
                          statusColor);
    }
    p.restore();
}

QColor BubbleSenderLine::nameColor(const MessageItem &message, bool dark) {
    // An empty style counts as none and falls through to the colour of the sender's id.
    const QString style = message.senderNicknameColor.value_or(QString());
    if (!style.isEmpty()) return ColoredNameWidget::colorFor(style, std::nullopt, dark);
    return senderNameColor(message.senderId);
}

BubbleSenderLine::Laid BubbleSenderLine::layout(const MessageItem &message, double fontSize, double maxWidth) {
    Laid l;
    l.fontSize = fontSize;
    ShapedTexts &names = senderLineTexts(fontSize);
    l.emoji = message.senderEmojiAvatar.value_or(QString());
    const double emojiWidth = l.emoji.isEmpty() ? 0 : kSenderEmojiGap + senderEmojiTexts().width(l.emoji);
    // The emoji is kept whole and the name gives way: of 100 with an emoji of 14 and its gap of 4,
    // the name gets 82. An emoji wider than the line leaves the name 0, not a negative room.
    const double room = std::max(0.0, maxWidth - emojiWidth);
    // A name that fits is shown whole; only a longer one is elided.
    l.name = message.senderName;
    l.nameWidth = names.width(l.name);
    if (l.nameWidth > room) {
        l.name = names.metrics().elidedText(message.senderName, Qt::ElideRight, room);
        // Measured again because the cut name is usually narrower than the room, and paint() puts
        // the emoji right after this width.
        l.nameWidth = names.width(l.name);
    }
    l.size = QSizeF(std::min(l.nameWidth + emojiWidth, maxWidth), fontSize * 1.3);
    return l;
}

void BubbleSenderLine::paint(QPainter &p, const QPointF &topLeft, const Laid &line, const QColor &color) {
    ShapedTexts &names = senderLineTexts(line.fontSize);
    const double lineHeight = line.size.height();
    p.save();
    p.setPen(color);
    names.draw(p, QPointF(topLeft.x(), topLeft.y() + (lineHeight - names.metrics().height()) / 2), line.name);
    if (!line.emoji.isEmpty()) {
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QImage glyph = EmojiImages::image(line.emoji, kSenderEmojiSize * 0.85, dpr);
        // Centred by the image's logical height; at a ratio of 2 its pixel height would be twice
        // that and push it too far up.
        p.drawImage(QPointF(topLeft.x() + line.nameWidth + kSenderEmojiGap,
                            topLeft.y() + (lineHeight - glyph.deviceIndependentSize().height()) / 2),
                    glyph);
    }
    p.restore();
}

} // namespace lirune
