#pragma once

#include <QList>
#include <QPair>
#include <QPointF>

namespace lirune {

// A sideways swipe over pages shown one at a time. A drag that moves beyond
// the slop, more sideways than up or down, is a swipe; at release it turns
// to the neighbouring page against the drag's direction when it covered half
// the width or was still moving at the fling speed or faster. Fed the mouse
// positions of the pages with the scheduler's time.
class TabSwipe {
public:
    static constexpr double kSlop = 18;
    static constexpr double kFlingSpeed = 50; // px/s

    void press(QPointF pos, qint64 ms);
    void move(QPointF pos, qint64 ms);
    // -1 for the previous page, +1 for the next, 0 to stay.
    int release(QPointF pos, qint64 ms, double width);
    // Whether the press became a swipe (its release is no tap).
    bool isSwiping() const { return _swiping; }

private:
    bool _pressed = false;
    bool _swiping = false;
    bool _decided = false;
    QPointF _start;
    QList<QPair<qint64, double>> _track; // time, x of the last moves
};

} // namespace lirune
