/*
 * Turns a message into a stack of sender line, quote and wrapped text, with the time in the bottom
 * right corner. layout() does the measuring, wrapping and eliding and leaves the result in a
 * PlainBubbleLayout; paint() draws from it, adding the bubble's position, and requests the quoted
 * picture. A link spot carries an index into the text's addresses, and activate() finds those
 * addresses again from the message, so both have to read the text through bubblePreviewText().
 */
#include "features/chat/widgets/message_bubble/plain_bubble.h"

#include "core/theme/app_fonts.h"
#include "core/utils/link_utils.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/composer/reply_preview.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/shaped_texts.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "shared/widgets/rounded_rect_images.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace lirune {

QString bubblePreviewText(const MessageItem &m) {
    const auto withCaption = [&](const QString &label) {
        // The caption is trimmed first, so one made of spaces alone counts as none and the label
        // gets no trailing blank.
        const QString caption = m.content.trimmed();
        return caption.isEmpty() ? label : label + QLatin1Char(' ') + caption;
    };
    switch (m.type) {
    case MessageItemType::image: return withCaption(chat_texts::text(u"chat_preview_photo"));
    case MessageItemType::video: return withCaption(chat_texts::text(u"chat_preview_video"));
    case MessageItemType::album: return chat_texts::text(u"chat_preview_album");
    case MessageItemType::voice: return chat_texts::text(u"chat_preview_voice");
    case MessageItemType::file: {
        const QString name = m.fileName.value_or(QString());
        const QString label = chat_texts::text(u"chat_preview_file");
        return name.isEmpty() ? label : label + QLatin1Char(' ') + name;
    }
    case MessageItemType::sticker: return chat_texts::text(u"chat_preview_sticker");
    case MessageItemType::contact: {
        const QString name = m.contactName.value_or(chat_texts::text(u"chat_user_fallback"));
        return chat_texts::text(u"chat_preview_contact") + QLatin1Char(' ') + name;
    }
    case MessageItemType::redPacket: return chat_texts::text(u"chat_preview_red_packet");
    case MessageItemType::transfer: return chat_texts::text(u"chat_preview_transfer");
    case MessageItemType::text:
    case MessageItemType::audio:
    case MessageItemType::gif:
    case MessageItemType::location:
    case MessageItemType::poll:
    case MessageItemType::system:
    case MessageItemType::call: break;
    }
    // The kinds that break out of the switch show their content exactly as it is, untrimmed.
    return m.content;
}

namespace {

constexpr double kPlainPadTop = 8, kPlainPadBottom = 8;
constexpr double kPlainPadTailSide = 14, kPlainPadOtherSide = 12;
constexpr double kPlainTimeRight = 8, kPlainTimeBottom = 6;
constexpr double kPlainQuoteGap = 5;
constexpr double kPlainQuoteHeight = 42;
constexpr double kPlainQuoteBar = 3;
constexpr double kPlainSenderFontSize = 14;

// The quote's two lines: quoted names and previews repeat across a chat.
ShapedTexts &plainQuoteNames() {
    // Built on the first call and shared by all plain bubbles. layout() measures and elides with
    // the same object that paint() draws with, so a fitted line keeps its width on screen.
    static ShapedTexts texts([] { return theme::appFont(13, QFont::DemiBold); });
    return texts;
}
ShapedTexts &plainQuoteBodies() {
    static ShapedTexts texts([] { return theme::appFont(13); });
    return texts;
}
// `text` as it fits in `width`: whole when it does, elided otherwise.
QString plainQuoteFitted(ShapedTexts &texts, const QString &text, double width) {
    if (texts.width(text) <= width) return text;
    return texts.metrics().elidedText(text, Qt::ElideRight, width);
}

QFont plainTextFont() {
    return theme::appFont(PlainBubble::kFontSize, QFont::Normal, PlainBubble::kLetterSpacing);
}

// What layout() hands to paint(). Rectangles and origins are relative to the bubble's top left
// corner, while the glyph runs and underlines are relative to textOrigin; paint() adds the missing
// offsets.
struct PlainBubbleLayout final : BubbleLayout {
    double padLeft = 0;
    bool sender = false;
    QRectF senderRect;
    BubbleSenderLine::Laid senderLine;
    QRectF quoteRect;
    QString quoteSender;  // elided to the box
    QString quoteContent;
    MediaPictureSource quoteThumb; // none: no thumbnail
    // The text shaped and broken into lines once, drawn as it is: runs of
    // glyphs placed from textOrigin, the addresses' runs in the link colour
    // with their underlines beside them.
    struct Run {
        QGlyphRun glyphs;
        bool link = false;
    };
    QList<Run> textRuns;
    QList<QLineF> linkUnderlines;
    double underlineWidth = 1;
    QPointF textOrigin;
    double lineHeight = 0;
    BubbleTimeRow::Parts time;
    QPointF timeOrigin;
};

// The gap between the bar and the text, and the thumbnail's part of it.
constexpr double kPlainQuoteThumbGapBefore = 6, kPlainQuoteThumbGapAfter = 8, kPlainQuoteTextGap = 8;

} // namespace

// Works downward with `y` as the top of the next piece, while contentWidth grows to the widest
// piece so far. Sender line and quote are optional and move the text down when present. The time
// row takes no height of its own: it shares the last text line or gets an extra line there.
std::unique_ptr<BubbleLayout> PlainBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &) const {
    auto l = std::make_unique<PlainBubbleLayout>();
    const MessageItem &m = *spec.message;
    const bool mine = spec.tone.isMine;
    // The wider padding of 14 goes to the tail's side, the right for own messages and the left for
    // others'.
    l->padLeft = mine ? kPlainPadOtherSide : kPlainPadTailSide;
    const double padRight = mine ? kPlainPadTailSide : kPlainPadOtherSide;
    // The floor of 40 keeps the line width positive in a very narrow list: a maxWidth of 50 leaves
    // 50 - 26 = 24, which becomes 40.
    const double avail = std::max(40.0, maxWidth - l->padLeft - padRight);

    double y = kPlainPadTop;
    double contentWidth = 0;
    if (spec.showSender && spec.isFirstInGroup) {
        l->senderLine = BubbleSenderLine::layout(m, kPlainSenderFontSize, avail);
        const QSizeF s = l->senderLine.size;
        l->sender = true;
        l->senderRect = QRectF(l->padLeft, y, s.width(), s.height());
        l->spots.append({BubbleSpot::kSenderLine, l->senderRect});
        contentWidth = std::max(contentWidth, s.width());
        y += s.height() + BubbleSenderLine::kGapBelow;
    }
    if (m.replyTo) {
        ShapedTexts &names = plainQuoteNames();
        ShapedTexts &bodies = plainQuoteBodies();
        const ShownQuote quote = shownQuote(spec);
        const QString &sender = quote.sender;
        // Line breaks and runs of spaces collapse to single spaces, since the quote has one line
        // for its content.
        const QString content = quote.line.simplified();
        l->quoteThumb = quote.thumbnail;
        // Distance from the box's left edge to the quote's text: 3 + 8 = 11 without a thumbnail, 3
        // + 6 + 32 + 8 = 49 with one.
        const double lead = kPlainQuoteBar + (l->quoteThumb.kind == MediaPictureSource::Kind::none
                                                  ? kPlainQuoteTextGap
                                                  : kPlainQuoteThumbGapBefore + kQuoteThumb + kPlainQuoteThumbGapAfter);
        const double want = lead + 8 + std::max(names.width(sender), bodies.width(content));
        // The box fits the longer of its two lines plus 8 on the right, but is at least lead + 72
        // wide and at most avail. Without a thumbnail the smallest box is 83 wide, unless avail is
        // less, and leaves 83 - 11 - 8 = 64 for the text.
        l->quoteRect = QRectF(l->padLeft, y, std::min(avail, std::max(want, lead + 72.0)), kPlainQuoteHeight);
        const double textWidth = l->quoteRect.width() - lead - 8;
        l->quoteSender = plainQuoteFitted(names, sender, textWidth);
        l->quoteContent = plainQuoteFitted(bodies, content, textWidth);
        l->spots.append({BubbleSpot::kQuote, l->quoteRect});
        contentWidth = std::max(contentWidth, l->quoteRect.width());
        y += kPlainQuoteHeight + kPlainQuoteGap;
    }

    // The text, with an invisible box at its end that keeps the last line
    // clear of the time row.
    l->time = BubbleTimeRow::of(m, true);
    // Width kept free for the time row at the end of the last line; it is larger for edited
    // messages and for own ones.
    const double reserved = m.isEdited ? (mine ? 88 : 66) : (mine ? 54 : 42);
    const QFont font = plainTextFont();
    const QFontMetricsF fm(font);
    l->lineHeight = kFontSize * kLineHeight;
    QString text = bubblePreviewText(m);
    // Addresses are found before the line breaks are replaced. The replacement swaps one character
    // for one, so their offsets stay valid in the shaped text, and QTextLayout needs the separator
    // character to start a new line.
    const QList<LinkUtils::Range> links = _withLinks ? LinkUtils::links(text) : QList<LinkUtils::Range>();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout shaped(text, font);
    if (!links.isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        for (const LinkUtils::Range &r : links) {
            QTextLayout::FormatRange f;
            f.start = r.start;
            f.length = r.length;
            f.format.setForeground(QColor::fromRgba(kLinkColor));
            f.format.setFontUnderline(true);
            f.format.setUnderlineColor(QColor::fromRgba(kLinkColor));
            formats.append(f);
        }
        shaped.setFormats(formats);
    }
    QTextOption option;
    // Breaks inside a word when it is wider than the line, as a long address can be, so that no
    // line runs out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shaped.setTextOption(option);
    // Keeps the shaping data after endLayout(); the cursor positions and glyph runs are read from
    // it further down.
    shaped.setCacheEnabled(true);
    shaped.beginLayout();
    double lineY = 0;
    double widest = 0, lastWidth = 0;
    // Centres the font's own height in the fixed line height of 17 × 1.4 = 23.8: a font 20 high
    // starts 1.9 below the top of its line.
    const double glyphOffset = (l->lineHeight - fm.height()) / 2;
    for (;;) {
        QTextLine line = shaped.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(avail);
        line.setPosition(QPointF(0, lineY + glyphOffset));
        // After the loop this holds the width of the last line, the one that has to share its row
        // with the time.
        lastWidth = line.naturalTextWidth();
        widest = std::max(widest, lastWidth);
        lineY += l->lineHeight;
    }
    shaped.endLayout();
    // At least one line of height is kept, so the time row has room even if the layout yields no
    // line.
    const int lines = std::max(1, shaped.lineCount());
    double textHeight = lines * l->lineHeight;
    // With avail 300 and 54 reserved, a last line of 200 needs 254 and the bubble widens to at
    // least that. A last line of 260 would need 314, so the height grows by one line instead and
    // the width stays as the text made it.
    if (lastWidth + reserved > avail) textHeight += l->lineHeight; // the box goes one line down
    else widest = std::max(widest, lastWidth + reserved);
    contentWidth = std::max(contentWidth, std::min(avail, widest));
    // The time row can be the widest piece when the text is very short, and the bubble must still
    // hold it.
    contentWidth = std::max(contentWidth, BubbleTimeRow::size(l->time).width());
    l->textOrigin = QPointF(l->padLeft, y);
    // Each address takes taps on the parts of its lines it covers.
    for (int i = 0; i < links.size(); ++i) {
        const int from = links[i].start, to = links[i].start + links[i].length;
        for (int n = 0; n < shaped.lineCount(); ++n) {
            const QTextLine line = shaped.lineAt(n);
            const int a = std::max(from, line.textStart()), b = std::min(to, line.textStart() + line.textLength());
            if (a >= b) continue;
            const double x1 = line.cursorToX(a), x2 = line.cursorToX(b);
            // In right-to-left text the end can lie left of the start, hence the smaller x and the
            // absolute width. The spot takes the full line height, so there is no dead strip
            // between the lines of one address.
            l->spots.append({i, QRectF(l->textOrigin.x() + std::min(x1, x2), y + n * l->lineHeight,
                                       std::abs(x2 - x1), l->lineHeight)});
        }
    }
    // The glyphs as they are drawn. Only addresses are underlined in a
    // bubble's text, so an underlined run is an address; its underline is
    // drawn here rather than by the run, whose decoration lands on the wrong
    // line when an address breaks across lines.
    for (QGlyphRun run : shaped.glyphRuns()) {
        // Read before the flag is cleared, because it is what lets paint() choose the link pen for
        // this run.
        const bool link = run.underline();
        run.setUnderline(false);
        l->textRuns.append({std::move(run), link});
    }
    l->underlineWidth = fm.lineWidth();
    for (const LinkUtils::Range &r : links) {
        for (int n = 0; n < shaped.lineCount(); ++n) {
            const QTextLine line = shaped.lineAt(n);
            const int a = std::max(r.start, line.textStart());
            const int b = std::min(r.start + r.length, line.textStart() + line.textLength());
            if (a >= b) continue;
            // The baseline is rounded before the underline offset is added. These lines stay
            // relative to the text, unlike the spots above, which already include textOrigin.
            const double underY = std::round(line.y() + line.ascent()) + fm.underlinePos();
            l->linkUnderlines.append(QLineF(line.cursorToX(a), underY, line.cursorToX(b), underY));
        }
    }
    y += textHeight;

    l->size = QSizeF(std::ceil(l->padLeft + contentWidth + padRight), std::ceil(y + kPlainPadBottom));
    const QSizeF ts = BubbleTimeRow::size(l->time);
    // Measured back from the finished, rounded-up size, so the time sits 8 from the right and 6
    // from the bottom whichever piece set the width.
    l->timeOrigin = QPointF(l->size.width() - kPlainTimeRight - ts.width(), l->size.height() - kPlainTimeBottom - ts.height());
    return l;
}

// Each field falls back on its own, so a loaded quote that lacks only its sender still shows its
// loaded content.
PlainBubble::ShownQuote PlainBubble::shownQuote(const BubbleSpec &spec) {
    // The loaded quoted message's fields first, the message's own quote otherwise.
    const MessageItem &m = *spec.message;
    const BubbleQuote &q = spec.quote;
    ShownQuote out;
    // An empty name counts as missing here. For the content below only an absent value falls back,
    // so loaded content that is empty stays empty.
    out.sender = q.senderName && !q.senderName->isEmpty() ? *q.senderName
                 : m.replyTo                               ? m.replyTo->senderName
                                                           : QString();
    const QString content = q.content ? *q.content : m.replyTo ? m.replyTo->content : QString();
    // Without a known kind there is neither a label to choose nor a thumbnail to show, so the
    // carried text is returned alone.
    if (!q.type) {
        out.line = content;
        return out;
    }
    out.line = ReplyPreview::previewText(*q.type, content, q.fileName);
    if (q.thumbnail && !q.thumbnail->isEmpty())
        out.thumbnail = ReplyPreview::thumbSource(*q.thumbnail, *q.type, q.thumbnailIsOwnFile);
    return out;
}

void PlainBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &ctx) const {
    // The cast is unchecked: `base` must come from this class's layout().
    const auto &l = static_cast<const PlainBubbleLayout &>(base);
    const MessageItem &m = *spec.message;
    BubbleBackgroundPainter(spec.tone.fill, spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup)
        .paint(p, QRectF(origin, l.size));
    if (l.sender)
        BubbleSenderLine::paint(p, origin + l.senderRect.topLeft(), l.senderLine, BubbleSenderLine::nameColor(m, spec.dark));
    if (!l.quoteRect.isEmpty()) {
        // A boxed quote tinted with the accent of the bubble's side.
        const QColor accent = QColor::fromRgba(spec.tone.isMine ? 0xFF3E9C6E : 0xFF1E9AFE);
        const QRectF box = l.quoteRect.translated(origin);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = accent;
        tint.setAlphaF(0.12f);
        RoundedRectImages::paint(p, box, 6, tint);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(box.left(), box.top(), kPlainQuoteBar, box.height()), 1.5, 1.5);
        // Has to match the lead used in layout(): 11 here, or 49 once the thumbnail branch moves
        // it. Otherwise lines elided for one width would be drawn at another offset and could
        // leave the box.
        double tx = box.left() + kPlainQuoteBar + kPlainQuoteTextGap;
        if (l.quoteThumb.kind != MediaPictureSource::Kind::none) {
            // The quoted picture, cropped to fill, corners of radius 5; a
            // tinted square until it is there (or when it cannot be read).
            const QRectF thumb(box.left() + kPlainQuoteBar + kPlainQuoteThumbGapBefore,
                               box.center().y() - kQuoteThumb / 2, kQuoteThumb, kQuoteThumb);
            BubblePicture &picture = ctx.state<BubblePicture>();
            const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            // Asked for in device pixels and rounded up: at a ratio of 1.5 the 32 wide square
            // requests 48.
            picture.request(l.quoteThumb, int(std::ceil(kQuoteThumb * dpr)), ctx.repaintLater());
            QPainterPath rounded;
            rounded.addRoundedRect(thumb, 5, 5);
            p.save();
            // Intersecting keeps whatever clip the painter already has, and the inner save and
            // restore confine the rounded one to the thumbnail.
            p.setClipPath(rounded, Qt::IntersectClip);
            if (!picture.image().isNull()) {
                const QImage &img = picture.image();
                // Scales until the square is covered: a 200 × 100 picture becomes 64 × 32 and,
                // centred, loses 16 on each side to the clip.
                const QSizeF scaled = QSizeF(img.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
                p.drawImage(QRectF(thumb.center().x() - scaled.width() / 2, thumb.center().y() - scaled.height() / 2,
                                   scaled.width(), scaled.height()),
                            img);
            } else {
                QColor square = accent;
                square.setAlphaF(0.15f);
                p.fillRect(thumb, square);
            }
            p.restore();
            tx = thumb.right() + kPlainQuoteThumbGapAfter;
        }
        ShapedTexts &bodies = plainQuoteBodies();
        // Both lines sit in slots 18 high, at 3 and 21 from the top, which leaves 3 free at the
        // bottom of the 42 high box.
        const double glyphTop = (18 - bodies.metrics().height()) / 2;
        p.setPen(accent);
        plainQuoteNames().draw(p, QPointF(tx, box.top() + 3 + glyphTop), l.quoteSender);
        QColor body = spec.tone.text;
        body.setAlphaF(0.65f);
        p.setPen(body);
        bodies.draw(p, QPointF(tx, box.top() + 21 + glyphTop), l.quoteContent);
        p.restore();
    }
    p.save();
    const QPointF textAt = origin + l.textOrigin;
    const QPen textPen(spec.tone.text);
    const QPen linkPen(QColor::fromRgba(kLinkColor));
    for (const PlainBubbleLayout::Run &run : l.textRuns) {
        // A glyph run carries no colour and is drawn with the painter's pen, so the pen is set for
        // each run.
        p.setPen(run.link ? linkPen : textPen);
        p.drawGlyphRun(textAt, run.glyphs);
    }
    if (!l.linkUnderlines.isEmpty()) {
        QPen under(QColor::fromRgba(kLinkColor), l.underlineWidth);
        // The default square cap would make the underline stick out past both ends of the address.
        under.setCapStyle(Qt::FlatCap);
        p.setPen(under);
        for (const QLineF &line : l.linkUnderlines) p.drawLine(line.translated(textAt));
    }
    p.restore();
    BubbleTimeRow::paint(p, origin + l.timeOrigin, l.time, spec.tone.time, spec.tone.time);
}

// Nothing but the status of an own message can make this bubble animate.
bool PlainBubble::animates(const BubbleSpec &spec, BubbleContext &) const {
    return spec.message->isMine && StatusIcon::animates(spec.message->status);
}

void PlainBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    // Negative ids are not address indexes and are left alone.
    if (!_withLinks || spotId < 0) return;
    const QString text = bubblePreviewText(*spec.message);
    const QList<LinkUtils::Range> links = LinkUtils::links(text);
    // The addresses are searched anew, so an index from an earlier layout may be out of range if
    // the message has changed since.
    if (spotId >= links.size()) return;
    LinkUtils::openLink(ctx.widget(), text.mid(links[spotId].start, links[spotId].length));
}

} // namespace lirune
