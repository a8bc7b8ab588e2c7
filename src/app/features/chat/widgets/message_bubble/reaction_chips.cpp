/*
 * Turns a message's reactions into pills in three steps: equal emoji are merged into counted
 * groups, the groups are measured and placed in lines, and the result is painted. Layout works in
 * coordinates that start at 0,0, and painting adds the origin, so one layout can be drawn
 * anywhere. Counts are measured and drawn through the same shared text cache, which keeps their
 * widths in agreement. Emoji are measured as text but drawn as images centred in the measured
 * width.
 */
#include "features/chat/widgets/message_bubble/reaction_chips.h"

#include "core/theme/app_fonts.h"
#include "features/chat/widgets/message_bubble/shaped_texts.h"
#include "shared/widgets/emoji_images.h"
#include "shared/widgets/rounded_rect_images.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace lirune {

namespace {

constexpr double kReactionChipPadX = 8;
constexpr double kReactionChipHeight = 24;
constexpr double kReactionCountGap = 3;

QFont chipEmojiFont() {
    QFont f = theme::appFont(14);
    f.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    return f;
}
QFont chipCountFont() { return theme::appFont(12, QFont::Medium); }

// A chat shows the same few emoji and counts on many rows.
ShapedTexts &chipEmojiTexts() {
    static ShapedTexts texts(chipEmojiFont);
    return texts;
}
ShapedTexts &chipCountTexts() {
    static ShapedTexts texts(chipCountFont);
    return texts;
}

} // namespace

QList<ReactionGroup> ReactionChips::group(const QList<MessageReaction> &reactions) {
    QList<ReactionGroup> out;
    // Maps an emoji to its index in `out`; an index stays valid when appending moves the list's
    // storage. Reactions A, B, A give A with 2 and B with 1.
    QHash<QString, qsizetype> at;
    for (const MessageReaction &r : reactions) {
        auto it = at.constFind(r.emoji);
        if (it == at.constEnd()) {
            at.insert(r.emoji, out.size());
            out.append({r.emoji, 1});
        } else {
            ++out[*it].count;
        }
    }
    return out;
}

ReactionChips::Layout ReactionChips::layout(const QList<ReactionGroup> &groups, double maxWidth, bool alignEnd) {
    Layout l;
    l.groups = groups;
    ShapedTexts &emoji = chipEmojiTexts();
    ShapedTexts &count = chipCountTexts();
    // Chips in lines, then each line moved to the end when asked.
    QList<QList<int>> lines{{}};
    double x = 0, y = 0, widest = 0;
    for (int i = 0; i < groups.size(); ++i) {
        const double emojiWidth = emoji.width(groups[i].emoji);
        double w = kReactionChipPadX * 2 + emojiWidth;
        if (groups[i].count > 1) w += kReactionCountGap + count.width(QString::number(groups[i].count));
        // The `x > 0` test keeps a chip wider than `maxWidth` on its own line instead of leaving
        // an empty one before it. With `maxWidth` 100 and three chips 40 wide, the third would end
        // at 88 + 40 = 128, so it starts again at x 0, y 28.
        if (x > 0 && x + w > maxWidth) {
            x = 0;
            y += kReactionChipHeight + kGap;
            lines.append(QList<int>());
        }
        l.chips.append(QRectF(x, y, w, kReactionChipHeight));
        l.emojiWidths.append(emojiWidth);
        lines.last().append(i);
        x += w + kGap;
        widest = std::max(widest, x - kGap);
    }
    l.size = groups.isEmpty() ? QSizeF() : QSizeF(widest, y + kReactionChipHeight);
    if (alignEnd) {
        for (const QList<int> &line : lines) {
            if (line.isEmpty()) continue;
            // Moves the whole line by the room left after its last chip: with the widest line at
            // 84, a line ending at 40 shifts by 44.
            const double shift = widest - l.chips[line.last()].right();
            for (int i : line) l.chips[i].translate(shift, 0);
        }
    }
    return l;
}

QColor ReactionChips::countColor(bool dark) {
    // Adding 0.5 before the cut to int rounds the alpha: 0.54 * 255 is 137.7 and becomes 138.
    return dark ? QColor(255, 255, 255, int(0.70 * 255 + 0.5)) : QColor(0, 0, 0, int(0.54 * 255 + 0.5));
}

void ReactionChips::paint(QPainter &p, const Layout &l, const QPointF &origin, bool dark) {
    if (l.groups.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 13);
    const QColor outline = dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 20);
    ShapedTexts &counts = chipCountTexts();
    const double countTop = (kReactionChipHeight - counts.metrics().height()) / 2;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    for (int i = 0; i < l.groups.size(); ++i) {
        const QRectF chip = l.chips[i].translated(origin);
        RoundedRectImages::paint(p, chip, kRadius, fill, outline);
        const double ew = l.emojiWidths[i];
        // Colour emoji are pictures: drawn once, copied afterwards.
        const QImage glyph = EmojiImages::image(l.groups[i].emoji, 14, dpr);
        // The size in logical units, not pixels, because the chip's geometry is logical too; pixel
        // sizes would put the glyph off centre on a scaled screen.
        const QSizeF gs = glyph.deviceIndependentSize();
        p.drawImage(QPointF(chip.left() + kReactionChipPadX + (ew - gs.width()) / 2, chip.top() + (chip.height() - gs.height()) / 2),
                    glyph);
        // Must stay the same condition as in `layout`, which reserves room for the number only
        // above 1.
        if (l.groups[i].count > 1) {
            p.setPen(countColor(dark));
            counts.draw(p, QPointF(chip.left() + kReactionChipPadX + ew + kReactionCountGap, chip.top() + countTop),
                        QString::number(l.groups[i].count));
        }
    }
    p.restore();
}

} // namespace lirune
