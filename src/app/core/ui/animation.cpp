/*
 * Turns elapsed scheduler time into a progress value between 0 and 1 and shapes it with easing
 * functions. A run begins in start(), which records the starting value and time, and tick() then
 * recomputes the value from those two, so a late tick adds no drift. The stored value stays
 * linear; the easing is applied when curved() is read.
 */
#include "core/ui/animation.h"

#include <algorithm>
#include <cmath>

namespace lirune::ui {

namespace curves {
namespace {
// Cubic Bézier easing through (0,0), (x1,y1), (x2,y2), (1,1), solved for x = t.
double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double a, double b, double s) {
        const double u = 1.0 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0.0, hi = 1.0, s = t;
    // Bisection for the s whose x equals t. It works because x rises with s while x1 and x2 lie in
    // 0..1, and 40 halvings bring s within about 1e-12.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t) lo = s;
        else hi = s;
    }
    return coord(y1, y2, s);
}
} // namespace

double linear(double t) { return t; }
double easeIn(double t) { return cubicBezier(0.42, 0.0, 1.0, 1.0, t); }
double easeOut(double t) { return cubicBezier(0.0, 0.0, 0.58, 1.0, t); }
double easeInOut(double t) { return cubicBezier(0.42, 0.0, 0.58, 1.0, t); }
double easeInCubic(double t) { return cubicBezier(0.55, 0.055, 0.675, 0.19, t); }
double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1.0, t); }
double easeInOutCubic(double t) { return cubicBezier(0.645, 0.045, 0.355, 1.0, t); }
double easeOutBack(double t) { return cubicBezier(0.175, 0.885, 0.32, 1.275, t); }
double fastOutSlowIn(double t) { return cubicBezier(0.4, 0.0, 0.2, 1.0, t); }
double elasticOut(double t) {
    constexpr double period = 0.4;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A decaying sine around 1. At t = 0.4 the factor is 2^-4 = 0.0625 and the sine is -1, which
    // gives 0.9375.
    return std::pow(2.0, -10 * t) * std::sin((t - period / 4) * (M_PI * 2.0) / period) + 1.0;
}
double elasticIn(double t) {
    constexpr double period = 0.4;
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    const double s = t - 1.0;
    return -std::pow(2.0, 10.0 * s) * std::sin((s - period / 4.0) * 2.0 * M_PI / period);
}
} // namespace curves

void Animator::setDuration(qint64 forwardMs, qint64 reverseMs) {
    _forwardMs = std::max<qint64>(0, forwardMs);
    _reverseMs = reverseMs < 0 ? _forwardMs : reverseMs;
}

void Animator::setCurves(Curve forward, Curve reverse) {
    _forwardCurve = forward ? forward : curves::linear;
    _reverseCurve = reverse;
}

double Animator::curved() const {
    const Curve c = (!_forward && _reverseCurve) ? _reverseCurve : _forwardCurve;
    // The ends skip the curve so that they are exact; the bisection could leave a tiny remainder.
    if (_value <= 0.0) return 0.0;
    if (_value >= 1.0) return 1.0;
    return c(_value);
}

void Animator::forward(double from) { start(true, from); }
void Animator::reverse(double from) { start(false, from); }

void Animator::stop() { _timer.cancel(); }

void Animator::setValue(double v) {
    _timer.cancel();
    _value = std::clamp(v, 0.0, 1.0);
}

void Animator::start(bool forward, double from) {
    _forward = forward;
    if (from >= 0) _value = std::clamp(from, 0.0, 1.0);
    _startValue = _value;
    _startMs = scheduler().nowMs();
    const double target = forward ? 1.0 : 0.0;
    const qint64 duration = forward ? _forwardMs : _reverseMs;
    // Nothing to run: both callbacks fire before start() returns, so a caller must be ready for
    // onFinished inside its own forward() or reverse() call.
    if (duration == 0 || _value == target) {
        _timer.cancel();
        _value = target;
        if (_onTick) _onTick();
        if (_onFinished) _onFinished(forward);
        return;
    }
    _timer = scheduler().periodic(kFrameMs, [this] { tick(); });
    if (_onTick) _onTick();
}

void Animator::tick() {
    const qint64 duration = _forward ? _forwardMs : _reverseMs;
    // A partial run (from the middle) takes its share of the full duration.
    const double span = _forward ? 1.0 - _startValue : _startValue;
    const double elapsed = double(scheduler().nowMs() - _startMs);
    const double total = std::max(1.0, double(duration) * span);
    // Reversing from 0.5 with 200 ms gives span 0.5 and total 100 ms; after 50 ms the step is 0.25
    // and the value 0.25.
    const double step = std::min(1.0, elapsed / total) * span;
    _value = _forward ? _startValue + step : _startValue - step;
    const bool done = elapsed >= total;
    if (done) {
        _value = _forward ? 1.0 : 0.0;
        // Cancelled before the callbacks, so they see isRunning() as false and a new run they
        // start is not cancelled here.
        _timer.cancel();
    }
    if (_onTick) _onTick();
    if (done && _onFinished) _onFinished(_forward);
}

} // namespace lirune::ui
