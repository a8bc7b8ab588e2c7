#pragma once

#include "core/async/listeners.h"

#include <functional>
#include <utility>

namespace lirune {

// A plain piece of state in the provider container: one value that any
// reader may replace as a whole, with listeners told after each change.
//
//   extern const Provider<StateValue<int>> desktopNavIndexProvider;
//   auto tab = container.read(desktopNavIndexProvider);
//   auto sub = tab->onChanged([&] { show(tab->value()); });
//   tab->set(1);
//
// Writing a value equal to the current one changes nothing and tells nobody.
template <typename T>
class StateValue {
public:
    explicit StateValue(T initial = T{}) : _value(std::move(initial)) {}
    StateValue(const StateValue &) = delete;
    StateValue &operator=(const StateValue &) = delete;

    const T &value() const { return _value; }

    void set(T next) {
        if (next == _value) return;
        _value = std::move(next);
        _changed.notify();
    }

    [[nodiscard]] typename Listeners<>::Subscription onChanged(std::function<void()> fn) {
        return _changed.add(std::move(fn));
    }

private:
    T _value;
    Listeners<> _changed;
};

} // namespace lirune
