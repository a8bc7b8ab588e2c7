#pragma once

// Qt's headers first: moc of Qt 6.4 cannot parse <coroutine> when it comes
// before any other standard header.
#include <QtGlobal>

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/shared_future.h"

#include <QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

// A value computed asynchronously on first read and shared by every reader of
// it (a chat's details, its members): loading until the computation ends,
// then holding its value. Used as a member of a container Family, which keeps
// it alive while it is read; discarding the member (AppContainer::invalidate
// with its key) computes it again through refresh() while readers hold it.
//
//   auto detail = container.watch(chatDetailProvider, chatId);
//   auto sub = detail->onChanged([&] { show(detail->value()); });
//   std::optional<Chat> chat = co_await detail->future();
template <typename V>
class AsyncValue {
public:
    using Compute = std::function<QCoro::Task<V>()>;

    // Starts the first computation at once.
    explicit AsyncValue(Compute compute) : _compute(std::move(compute)) { refresh(); }
    AsyncValue(const AsyncValue &) = delete;
    AsyncValue &operator=(const AsyncValue &) = delete;

    bool isLoading() const { return _loading; }
    // The last computation ended in an exception: no value is held (value()
    // is none) until a computation succeeds; waiters got a default value.
    bool hasError() const { return _error; }
    // The last computed value; none until the first computation ended. While
    // a new computation runs it keeps the previous value.
    const std::optional<V> &value() const { return _value; }
    // The value of the computation that runs (or of the last one).
    SharedFuture<V> future() const { return _pending.future(); }
    // Called after every change of isLoading() or value().
    [[nodiscard]] typename Listeners<>::Subscription onChanged(std::function<void()> fn) {
        return _changed.add(std::move(fn));
    }

    // Throws the value away and computes it again; an earlier computation
    // still running is ignored when it ends.
    void refresh() {
        if (_lifetime.ended()) return;
        const quint64 generation = ++_generation;
        if (_pending.isCompleted()) _pending = Completer<V>();
        _loading = true;
        _changed.notify();
        run(generation, _pending);
    }

    // Ends the value: computations still running are dropped.
    void dispose() {
        _lifetime.end();
        _loading = false;
    }
    bool isDisposed() const { return _lifetime.ended(); }

private:
    // Captures only what it needs: the value may be gone when the answer comes.
    QCoro::Task<void> run(quint64 generation, Completer<V> pending) {
        auto alive = _lifetime.guard();
        std::optional<V> result;
        try {
            result = co_await _compute();
        } catch (const std::exception &) {
            // Kept as the error state below.
        }
        pending.complete(result.value_or(V{})); // waiters get an answer even after a dispose
        if (!alive || generation != _generation) co_return;
        _error = !result.has_value();
        _value = std::move(result);
        _loading = false;
        _changed.notify();
    }

    Compute _compute;
    std::optional<V> _value;
    bool _loading = false;
    bool _error = false;
    quint64 _generation = 0;
    Completer<V> _pending;
    Listeners<> _changed;
    Lifetime _lifetime;
};

} // namespace lirune
