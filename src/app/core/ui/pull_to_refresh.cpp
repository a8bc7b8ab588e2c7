/*
 * Tracks one pull distance fed by drags and wheel steps, and starts the refresh coroutine once it
 * reaches the threshold. While the refresh runs, further input is ignored and a periodic timer
 * requests repaints; its end clears the state and stops that timer.
 */
#include "core/ui/pull_to_refresh.h"

#include <QColor>
#include <QPainter>
#include <algorithm>

namespace lirune::ui {

namespace {
// A free coroutine with parameters taken by value: its frame owns copies of the callbacks, so they
// stay valid if the PullToRefresh is destroyed during the wait.
QCoro::Task<void> runPullRefresh(std::function<QCoro::Task<void>()> refresh, std::weak_ptr<bool> alive,
                                 std::function<void()> done) {
    co_await refresh();
    // The lock fails once the PullToRefresh that owns the flag is gone, which keeps done() from
    // touching a dead object.
    if (alive.lock()) done();
}
} // namespace

PullToRefresh::PullToRefresh(std::function<QCoro::Task<void>()> refresh, std::function<void()> repaint)
    : _refresh(std::move(refresh)), _repaint(std::move(repaint)) {}

PullToRefresh::~PullToRefresh() { *_alive = false; }

double PullToRefresh::progress() const { return _refreshing ? 1.0 : std::clamp(_pull / kThreshold, 0.0, 1.0); }

void PullToRefresh::dragTo(double dy) {
    if (_refreshing) return;
    // Replaces the pull instead of adding to it: a drag of 160 pixels gives 80, just enough to
    // refresh on release.
    _pull = std::max(0.0, dy * kResistance);
    _repaint();
}

void PullToRefresh::release() {
    if (_refreshing) return;
    if (_pull >= kThreshold) {
        start();
        return;
    }
    _pull = 0;
    _repaint();
}

void PullToRefresh::wheel(double pixels) {
    if (_refreshing || pixels <= 0) return;
    _pull += pixels * kResistance;
    if (_pull >= kThreshold) {
        // A settle timer left running would set the pull to 0 in the middle of the refresh.
        _wheelSettle.cancel();
        start();
        return;
    }
    _repaint();
    _wheelSettle = scheduler().singleShot(kWheelSettleMs, [this] {
        _pull = 0;
        _repaint();
    });
}

void PullToRefresh::start() {
    _refreshing = true;
    _pull = kThreshold;
    _spinStartMs = scheduler().nowMs();
    _ticker = scheduler().periodic(16, [this] { _repaint(); });
    _repaint();
    std::weak_ptr<bool> alive = _alive;
    runPullRefresh(_refresh, alive, [this] {
        _refreshing = false;
        _pull = 0;
        _ticker.cancel();
        _repaint();
    });
}

void PullToRefresh::paint(QPainter &p, QPointF centre, const QColor &color, const QColor &background) const {
    if (!isVisible()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawEllipse(centre, 18, 18);
    QPen pen(color, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - 9, centre.y() - 9, 18, 18);
    if (_refreshing) {
        // One turn takes 1000 ms. Qt counts arc angles in sixteenths of a degree,
        // counter-clockwise, so the minus sign turns clockwise: 250 ms gives -90 degrees.
        const double turn = double((scheduler().nowMs() - _spinStartMs) % 1000) / 1000.0;
        p.drawArc(box, int(-turn * 360 * 16), 270 * 16);
    } else {
        // Starts at twelve o'clock and grows clockwise to 300 degrees; a pull of 40 draws 150.
        p.drawArc(box, 90 * 16, int(-progress() * 300 * 16));
    }
    p.restore();
}

} // namespace lirune::ui
