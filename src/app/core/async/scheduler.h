#pragma once

#include "core/json/timestamp.h"

#include <coroutine>
#include <functional>
#include <memory>

namespace lirune {

class Scheduler;

// A pending single-shot or periodic timer. Cancelled when the handle is
// destroyed or reassigned, so a member handle stops its timer with its owner.
class TimerHandle {
public:
    struct Entry {
        virtual ~Entry() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<Entry> e) : _entry(std::move(e)) {}
    TimerHandle(TimerHandle &&) noexcept = default;
    TimerHandle &operator=(TimerHandle &&o) noexcept {
        if (this != &o) {
            cancel();
            _entry = std::move(o._entry);
        }
        return *this;
    }
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (_entry) _entry->cancel();
        _entry.reset();
    }
    bool isActive() const { return _entry && _entry->isActive(); }

private:
    std::shared_ptr<Entry> _entry;
};

// Every delay, timer, time-out and "now" of the application goes through a
// Scheduler: the real one runs on Qt timers, the fake one (tests) only moves
// when the test advances it.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual Timestamp now() const = 0;
    qint64 nowMs() const { return now().millis(); }

    [[nodiscard]] virtual TimerHandle singleShot(qint64 ms, std::function<void()> fn) = 0;
    [[nodiscard]] virtual TimerHandle periodic(qint64 ms, std::function<void()> fn) = 0;
    // Runs fn right after the current task, before any timer.
    virtual void post(std::function<void()> fn) = 0;

    // co_await scheduler.delay(ms): resumes the coroutine ms later.
    struct DelayAwaiter {
        Scheduler *scheduler;
        qint64 ms;
        std::shared_ptr<TimerHandle> handle = std::make_shared<TimerHandle>();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            *handle = scheduler->singleShot(ms, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    DelayAwaiter delay(qint64 ms) { return DelayAwaiter{this, ms}; }

    // The process-wide scheduler (the real one unless a test installed a fake).
    static Scheduler &instance();
    static void setInstance(Scheduler *scheduler); // nullptr restores the real one
};

// Shorthand for the process-wide scheduler.
inline Scheduler &scheduler() { return Scheduler::instance(); }

} // namespace lirune
