#pragma once

#include "core/async/scheduler.h"

#include <functional>
#include <memory>
#include <vector>

namespace lirune::ui {

// One frame clock for painted views (spinners, shimmers, arrivals, flashes):
// a 16 ms tick on the process scheduler that runs only while somebody holds a
// subscription. Dropping the last subscription stops the timer, so a window
// where nothing moves costs no CPU.
class FrameTicker {
public:
    static constexpr qint64 kFrameMs = 16;
    static FrameTicker &shared();

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&o) noexcept : _owner(std::exchange(o._owner, nullptr)), _id(o._id) {}
        Subscription &operator=(Subscription &&o) noexcept {
            if (this != &o) {
                reset();
                _owner = std::exchange(o._owner, nullptr);
                _id = o._id;
            }
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }
        void reset();
        bool isActive() const { return _owner != nullptr; }

    private:
        friend class FrameTicker;
        Subscription(FrameTicker *owner, quint64 id) : _owner(owner), _id(id) {}
        FrameTicker *_owner = nullptr;
        quint64 _id = 0;
    };

    // Calls `onFrame` on every tick while the subscription lives.
    [[nodiscard]] Subscription subscribe(std::function<void()> onFrame);
    bool isRunning() const { return _timer.isActive(); }
    int subscriberCount() const { return int(_slots.size()); }

private:
    struct Slot {
        quint64 id;
        std::function<void()> fn;
    };
    void remove(quint64 id);
    void tick();

    std::vector<Slot> _slots;
    quint64 _nextId = 0;
    TimerHandle _timer;
};

} // namespace lirune::ui
