#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lirune {

// A one-shot value that many coroutines can await (single-flight work: one
// token refresh, one download per file, one connect in progress). Waiters
// resume in the order they started waiting, synchronously inside complete().
template <typename T>
class SharedFuture {
public:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::function<void(const T &)>> callbacks;
    };

    SharedFuture() = default;
    explicit SharedFuture(std::shared_ptr<State> s) : _state(std::move(s)) {}

    bool isValid() const { return bool(_state); }
    bool isReady() const { return _state && _state->value.has_value(); }
    const T &result() const { return *_state->value; }

    // Calls fn with the value once it is there (at once when it already is).
    void then(std::function<void(const T &)> fn) const {
        if (isReady()) fn(*_state->value);
        else _state->callbacks.push_back(std::move(fn));
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        T await_resume() const { return *state->value; }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    std::shared_ptr<State> _state;
};

template <typename T>
class Completer {
public:
    Completer() : _state(std::make_shared<typename SharedFuture<T>::State>()) {}

    SharedFuture<T> future() const { return SharedFuture<T>(_state); }
    bool isCompleted() const { return _state->value.has_value(); }

    // Completes once; later calls are ignored.
    void complete(T value) {
        if (_state->value) return;
        auto keep = _state; // a waiter may drop the completer while resuming
        keep->value.emplace(std::move(value));
        auto waiters = std::move(keep->waiters);
        auto callbacks = std::move(keep->callbacks);
        for (auto &cb : callbacks) cb(*keep->value);
        for (auto h : waiters) h.resume();
    }

private:
    std::shared_ptr<typename SharedFuture<T>::State> _state;
};

} // namespace lirune
