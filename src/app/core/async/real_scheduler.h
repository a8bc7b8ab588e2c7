#pragma once

#include "core/async/scheduler.h"

namespace lirune {

// Qt timers on the current thread's event loop; wall-clock now().
class RealScheduler final : public Scheduler {
public:
    Timestamp now() const override;
    TimerHandle singleShot(qint64 ms, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
};

} // namespace lirune
