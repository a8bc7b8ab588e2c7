/*
 * Lays out and paints a message of a few emoji without any background. Layout splits the content
 * into clusters, picks the box size from their count and stacks sender line, emoji row and time
 * row; paint then draws each cluster in its own square box from those stored positions.
 */
#include "features/chat/widgets/message_bubble/emoji_bubble.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/pure_emoji.h"
#include "features/chat/widgets/message_bubble/status_icon.h"

#include <QPainter>
#include <cmath>

namespace lirune {

double EmojiBubble::boxSide(int count) {
    switch (count) {
    case 1: return 100;
    case 2: return 80;
    // Three clusters land here, as would any other count.
    default: return 64;
    }
}

std::unique_ptr<BubbleLayout> EmojiBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &) const {
    auto l = std::make_unique<EmojiBubbleLayout>();
    const MessageItem &m = *spec.message;
    const bool mine = spec.tone.isMine;
    const std::optional<EmojiInfo> info = detectPureEmoji(m.content);
    // If the content is not recognised as pure emoji, the whole trimmed text becomes one cluster
    // and gets the 100 px box.
    l->clusters = info ? info->clusters : QStringList{m.content.trimmed()};
    l->side = boxSide(int(l->clusters.size()));
    // Three emoji give 3 * 64 = 192, two give 160.
    const double emojiWidth = l->side * l->clusters.size();

    double y = 0;
    double width = emojiWidth;
    if (spec.showSender && spec.isFirstInGroup && !mine) {
        // The indent is taken off the room first, so that indent and line together stay within
        // maxWidth.
        l->senderLine = BubbleSenderLine::layout(m, kSenderFontSize, std::max(0.0, maxWidth - kSenderIndent));
        const QSizeF s = l->senderLine.size;
        l->sender = true;
        l->senderRect = QRectF(kSenderIndent, y, s.width(), s.height());
        l->spots.append({BubbleSpot::kSenderLine, l->senderRect});
        width = std::max(width, kSenderIndent + s.width());
        y += s.height() + BubbleSenderLine::kGapBelow;
    }
    const double emojiY = y;
    y += l->side + kTimeGap;
    l->time = BubbleTimeRow::of(m, true);
    const QSizeF ts = BubbleTimeRow::size(l->time);
    // The time row can be wider than the emoji; the column then takes its width, and the alignment
    // below moves the narrower part to the proper side.
    width = std::ceil(std::max(width, ts.width()));
    // Own messages keep to the right edge of the column, others' to the left.
    l->emojiRect = QRectF(mine ? width - emojiWidth : 0, emojiY, emojiWidth, l->side);
    l->timeOrigin = QPointF(mine ? width - ts.width() : 0, y);
    l->size = QSizeF(width, std::ceil(y + ts.height()));
    return l;
}

void EmojiBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &) const {
    const auto &l = static_cast<const EmojiBubbleLayout &>(base);
    const MessageItem &m = *spec.message;
    if (l.sender)
        BubbleSenderLine::paint(p, origin + l.senderRect.topLeft(), l.senderLine, BubbleSenderLine::nameColor(m, spec.dark));
    p.save();
    QFont font = theme::appFont(l.side * 0.8);
    font.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    p.setFont(font);
    p.setPen(spec.tone.text);
    // Fixed boxes keep the emoji evenly spaced whatever their glyphs' own advances are.
    for (int i = 0; i < l.clusters.size(); ++i) {
        const QRectF box(origin.x() + l.emojiRect.x() + i * l.side, origin.y() + l.emojiRect.y(), l.side, l.side);
        p.drawText(box, Qt::AlignCenter, l.clusters.at(i));
    }
    p.restore();
    BubbleTimeRow::paint(p, origin + l.timeOrigin, l.time, spec.tone.time, spec.tone.time);
}

bool EmojiBubble::animates(const BubbleSpec &spec, BubbleContext &) const {
    return spec.message->isMine && StatusIcon::animates(spec.message->status);
}

} // namespace lirune
