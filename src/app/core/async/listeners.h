#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace lirune {

// A list of callbacks with subscription handles: dropping the handle removes
// the callback. Used where an interface cannot carry Qt signals.
template <typename... Args>
class Listeners {
    struct Slot {
        std::function<void(Args...)> fn;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&) noexcept = default;
        Subscription &operator=(Subscription &&o) noexcept {
            if (this != &o) {
                reset();
                _slot = std::move(o._slot);
            }
            return *this;
        }
        ~Subscription() { reset(); }
        void reset() {
            if (auto s = _slot.lock()) s->fn = nullptr;
            _slot.reset();
        }

    private:
        friend class Listeners;
        explicit Subscription(std::weak_ptr<Slot> s) : _slot(std::move(s)) {}
        std::weak_ptr<Slot> _slot;
    };

    [[nodiscard]] Subscription add(std::function<void(Args...)> fn) {
        auto slot = std::make_shared<Slot>(Slot{std::move(fn)});
        _slots.push_back(slot);
        return Subscription(slot);
    }

    // Calls every live callback; callbacks added meanwhile wait for the next call.
    void notify(Args... args) {
        auto snapshot = _slots;
        for (auto &s : snapshot) {
            if (s->fn) {
                auto fn = s->fn;
                fn(args...);
            }
        }
        std::erase_if(_slots, [](const std::shared_ptr<Slot> &s) { return !s->fn; });
    }

    bool empty() const {
        for (auto &s : _slots)
            if (s->fn) return false;
        return true;
    }

private:
    std::vector<std::shared_ptr<Slot>> _slots;
};

} // namespace lirune
