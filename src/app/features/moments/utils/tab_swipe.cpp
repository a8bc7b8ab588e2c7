#include "features/moments/utils/tab_swipe.h"

#include <cmath>

namespace lirune {

namespace {
constexpr qint64 kTabSwipeSpeedWindowMs = 100; // the moves the release speed is read from
}

void TabSwipe::press(QPointF pos, qint64 ms) {
    _pressed = true;
    _swiping = false;
    _decided = false;
    _start = pos;
    _track = {{ms, pos.x()}};
}

void TabSwipe::move(QPointF pos, qint64 ms) {
    if (!_pressed) return;
    const QPointF d = pos - _start;
    if (!_decided && std::hypot(d.x(), d.y()) > kSlop) {
        _decided = true;
        _swiping = std::abs(d.x()) > std::abs(d.y());
    }
    _track.append({ms, pos.x()});
    while (_track.size() > 2 && ms - _track.first().first > kTabSwipeSpeedWindowMs) _track.removeFirst();
}

int TabSwipe::release(QPointF pos, qint64 ms, double width) {
    if (!_pressed) return 0;
    move(pos, ms);
    _pressed = false;
    if (!_swiping) return 0;
    const double dx = pos.x() - _start.x();
    double speed = 0;
    const auto &a = _track.first(), &b = _track.last();
    if (b.first > a.first && ms - a.first <= kTabSwipeSpeedWindowMs)
        speed = (b.second - a.second) * 1000.0 / double(b.first - a.first);
    if (dx <= -width / 2 || speed <= -kFlingSpeed) return 1;
    if (dx >= width / 2 || speed >= kFlingSpeed) return -1;
    return 0;
}

} // namespace lirune
