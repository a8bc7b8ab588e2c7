#pragma once

#include "features/chat/widgets/message_bubble/bubble_colors.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace lirune {

// The outline of a painted bubble whose sender's side is on the right: the
// top corner on that side is 18 on the first row of a sender group and 4
// otherwise; the last row of a group has a tail at the bottom right that
// reaches about 6.1 px beyond the box, else a corner of 4. The other corners
// are always 18. Box coordinates: origin top left, y downward.
QPainterPath rightTailedBubblePath(const QSizeF &size, bool isFirstInGroup, bool isLastInGroup);

// The outline of a painted bubble: own bubbles as above, others' bubbles
// mirrored inside the box (tail and shrinking corners on the left).
QPainterPath buildBubblePath(const QSizeF &size, bool isFirstInGroup, bool isLastInGroup, bool isMine);

// A rounded rectangle with four radii (rounded-rectangle bubbles).
QPainterPath roundedBubblePath(const QRectF &box, const BubbleCorners &corners);

// Fills a painted bubble's outline behind its content and casts a soft
// shadow (black at 12 %). It never clips the content.
class BubbleBackgroundPainter {
public:
    BubbleBackgroundPainter(QColor color, bool isMine, bool isFirstInGroup, bool isLastInGroup)
        : _color(color), _isMine(isMine), _isFirstInGroup(isFirstInGroup), _isLastInGroup(isLastInGroup) {}

    // Paints the outline of a box of `box.size()` placed at `box.topLeft()`.
    void paint(QPainter &painter, const QRectF &box) const;
    // False only when colour and the three flags equal the previous painter's.
    bool shouldRepaint(const BubbleBackgroundPainter &previous) const;

    // The soft shadow of any bubble outline (also used for rounded bubbles).
    static void paintShadow(QPainter &painter, const QPainterPath &outline);
    // The shadow of roundedBubblePath(box, corners), drawn once per size,
    // corners and pixel ratio and then copied: every picture of one size
    // shares it.
    static void paintRoundedShadow(QPainter &painter, const QRectF &box, const BubbleCorners &corners);
    // A rounded-rectangle bubble drawn behind its content (voice and file
    // bubbles): the shadow, then `box` filled with the corners of its place
    // in the group. Never a tail.
    static void paintRounded(QPainter &painter, const QRectF &box, const QColor &fill, const BubbleCorners &corners);

private:
    QColor _color;
    bool _isMine;
    bool _isFirstInGroup;
    bool _isLastInGroup;
};

} // namespace lirune
