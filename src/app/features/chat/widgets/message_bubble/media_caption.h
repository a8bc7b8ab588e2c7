#pragma once

#include "features/chat/widgets/message_bubble/bubble_pieces.h"

#include <QColor>
#include <QPointF>
#include <memory>

class QPainter;
class QTextLayout;

namespace lirune {

// The caption under the media of image, video and album bubbles: 17 px text
// spanning the bubble's width (10 px in from the sides, 7 above, 6 below)
// with an invisible box after its last line that keeps it clear of the time
// row at the bottom right (54 px with a status icon, 34 without, 36 more for
// the edited label).
class MediaCaption {
public:
    static constexpr double kFontSize = 17;
    static constexpr double kLetterSpacing = -0.43;
    static constexpr double kLineHeight = 22;
    static constexpr double kPadSide = 10, kPadTop = 7, kPadBottom = 6;

    struct Layout {
        std::shared_ptr<QTextLayout> text;
        QPointF textOrigin;
        double height = 0;
        BubbleTimeRow::Parts time;
        QPointF timeOrigin;
    };
    static double reservedWidth(const BubbleTimeRow::Parts &time);
    // `caption` already trimmed; `width` is the bubble's.
    static Layout layout(const QString &caption, const BubbleTimeRow::Parts &time, double width);
    static void paint(QPainter &painter, const QPointF &origin, const Layout &layout, const QColor &textColor,
                      const QColor &timeColor);
};

} // namespace lirune
