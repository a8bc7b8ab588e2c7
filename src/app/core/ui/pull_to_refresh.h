#pragma once

#include "core/async/scheduler.h"

#include <QCoroTask>
#include <QPointF>
#include <functional>

class QPainter;
class QColor;

namespace lirune::ui {

// Pull-to-refresh for a painted scroll view: the view reports pulls at its
// top (a mouse drag down or a wheel turned up while at the top), paints the
// indicator where it wants it, and repaints when told. A pull past the
// threshold runs the refresh; the indicator spins until the refresh ends.
// Nothing ticks while idle.
class PullToRefresh {
public:
    static constexpr double kThreshold = 80;   // pixels of pull that refresh
    static constexpr double kResistance = 0.5; // pull shown per pixel dragged
    static constexpr qint64 kWheelSettleMs = 250;

    // refresh: what a completed pull runs; repaint: the view's update.
    PullToRefresh(std::function<QCoro::Task<void>()> refresh, std::function<void()> repaint);
    ~PullToRefresh();

    // A drag that started at the top moved by dy pixels (down is positive).
    void dragTo(double dy);
    // The drag ended: refreshes when pulled far enough, else springs back.
    void release();
    // A wheel step while at the top (pixels; up is positive). Steps that add
    // up past the threshold refresh; the pull springs back when they stop.
    void wheel(double pixels);

    bool isRefreshing() const { return _refreshing; }
    // How far the indicator is pulled out (0 when idle).
    double pullDistance() const { return _pull; }
    // 0..1 of the threshold while pulling; 1 while refreshing.
    double progress() const;
    bool isVisible() const { return _refreshing || _pull > 0; }

    // A round indicator: an arc growing with the pull, spinning while refreshing.
    void paint(QPainter &p, QPointF centre, const QColor &color, const QColor &background) const;

private:
    void start();
    void tick();

    std::function<QCoro::Task<void>()> _refresh;
    std::function<void()> _repaint;
    double _pull = 0;
    bool _refreshing = false;
    qint64 _spinStartMs = 0;
    TimerHandle _ticker;
    TimerHandle _wheelSettle;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune::ui
