#pragma once

#include "core/async/scheduler.h"

#include <functional>

namespace lirune::ui {

// Easing curves (t in 0..1 → progress; easeOutBack overshoots above 1).
namespace curves {
double linear(double t);
double easeIn(double t);
double easeOut(double t);
double easeInOut(double t);
double easeInCubic(double t);
double easeOutCubic(double t);
double easeInOutCubic(double t);
double easeOutBack(double t);
double elasticIn(double t); // winds up in growing swings below 0, then jumps to 1
double fastOutSlowIn(double t);
// Springs past 1 and settles (period 0.4): 0.1 → 1, 0.2 → 1.25, 0.3 → 1, 1 → 1.
double elasticOut(double t);
} // namespace curves

using Curve = double (*)(double);

// A value that runs from 0 to 1 (forward) or from its current value back to 0
// (reverse) over a duration, ticking on the process scheduler. It holds a
// timer only while it runs: a finished or idle animator costs nothing, and a
// test drives it with the FakeScheduler.
//
// value() is the raw progress (linear in time); curved() applies the curve of
// the running direction.
class Animator {
public:
    Animator() = default;
    Animator(const Animator &) = delete;
    Animator &operator=(const Animator &) = delete;

    void setDuration(qint64 forwardMs, qint64 reverseMs = -1);
    void setCurves(Curve forward, Curve reverse = nullptr);
    // Called on every tick with the animator (read value()/curved()).
    void onTick(std::function<void()> fn) { _onTick = std::move(fn); }
    // Called once when a run reaches its end (not when stopped).
    void onFinished(std::function<void(bool forward)> fn) { _onFinished = std::move(fn); }

    void forward(double from = -1);   // from < 0: from the current value
    void reverse(double from = -1);
    void stop();
    // Jumps to a value without running (drags follow the pointer this way).
    void setValue(double v);

    bool isRunning() const { return _timer.isActive(); }
    bool isForward() const { return _forward; }
    double value() const { return _value; }
    double curved() const;

    static constexpr qint64 kFrameMs = 16;

private:
    void start(bool forward, double from);
    void tick();

    qint64 _forwardMs = 200;
    qint64 _reverseMs = 200;
    Curve _forwardCurve = curves::linear;
    Curve _reverseCurve = nullptr;
    double _value = 0.0;
    double _startValue = 0.0;
    qint64 _startMs = 0;
    bool _forward = true;
    TimerHandle _timer;
    std::function<void()> _onTick;
    std::function<void(bool)> _onFinished;
};

} // namespace lirune::ui
