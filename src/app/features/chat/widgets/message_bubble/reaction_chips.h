#pragma once

#include "features/chat/providers/message_reaction.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace lirune {

// Reactions of one emoji.
struct ReactionGroup {
    QString emoji;
    int count = 0;
    bool operator==(const ReactionGroup &) const = default;
};

// The chips under a bubble: one per emoji in the order of each emoji's first
// reaction, the count shown when above 1. Chips wrap onto further lines 4 px
// apart; they take no taps.
class ReactionChips {
public:
    static constexpr double kGap = 4;       // between chips and lines
    static constexpr double kTopGap = 4;    // between the bubble and the chips
    static constexpr double kRadius = 12;

    static QList<ReactionGroup> group(const QList<MessageReaction> &reactions);

    struct Layout {
        QList<ReactionGroup> groups;
        QList<QRectF> chips;        // in the chips block's coordinates
        QList<double> emojiWidths;  // measured with the layout; painting only draws
        QSizeF size;
    };
    // Lays the chips out within `maxWidth`; `alignEnd` lines them up at the
    // right edge (own messages).
    static Layout layout(const QList<ReactionGroup> &groups, double maxWidth, bool alignEnd);
    static void paint(QPainter &painter, const Layout &layout, const QPointF &origin, bool dark);
    // The count's text colour (white at 70 % in the dark theme, black at 54 % in the light one).
    static QColor countColor(bool dark);
};

} // namespace lirune
