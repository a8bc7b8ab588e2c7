#pragma once

#include "core/async/scheduler.h"

#include <map>

namespace lirune {

// Test scheduler: time stands still until advance() moves it. Timers fire in
// due order (ties in creation order); posted work runs on the event loop as
// with the real scheduler, and advance() delivers it between timers.
// Installs itself as the process-wide scheduler for its lifetime.
class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(Timestamp start = Timestamp::fromMillis(1767225600000)); // 2026-01-01T00:00:00Z
    ~FakeScheduler() override;

    Timestamp now() const override { return _now; }
    TimerHandle singleShot(qint64 ms, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;

    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Runs posted work and timers already due, without moving time.
    void flush();
    void setNow(Timestamp t) { _now = t; }
    int pendingTimers() const;
    // Time until the next timer falls due, or -1 when none is pending.
    qint64 nextDueIn() const;

private:
    struct FakeEntry;
    TimerHandle add(qint64 ms, qint64 period, std::function<void()> fn);
    Timestamp _now;
    quint64 _seq = 0;
    std::multimap<std::pair<qint64, quint64>, std::shared_ptr<FakeEntry>> _queue;
    Scheduler *_previous = nullptr;
};

} // namespace lirune
