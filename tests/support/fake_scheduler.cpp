/*
 * Runs timers against a clock that tests move by hand. Timers wait in a queue sorted by due time
 * in microseconds, then by creation number, and advance() steps the clock from one to the next.
 * Posted work goes through Qt's event queue and needs an application object.
 */
#include "fake_scheduler.h"

#include <QCoreApplication>
#include <QEvent>

namespace lirune {

struct FakeScheduler::FakeEntry final : TimerHandle::Entry {
    qint64 period = 0;
    std::function<void()> fn;
    bool active = true;
    void cancel() override {
        active = false;
        // Dropping the function frees what it captured; the entry itself stays queued until
        // advance() reaches it.
        fn = nullptr;
    }
    bool isActive() const override { return active; }
};

FakeScheduler::FakeScheduler(Timestamp start) : _now(start) {
    _previous = &Scheduler::instance();
    Scheduler::setInstance(this);
}

FakeScheduler::~FakeScheduler() {
    for (auto &[key, e] : _queue) e->cancel();
    Scheduler::setInstance(nullptr);
}

TimerHandle FakeScheduler::add(qint64 ms, qint64 period, std::function<void()> fn) {
    auto e = std::make_shared<FakeEntry>();
    e->period = period;
    e->fn = std::move(fn);
    // Negative delays count as zero. The sequence number keeps timers due together in creation
    // order.
    _queue.emplace(std::make_pair(_now.micros() + std::max<qint64>(0, ms) * 1000, ++_seq), e);
    return TimerHandle(e);
}

TimerHandle FakeScheduler::singleShot(qint64 ms, std::function<void()> fn) { return add(ms, 0, std::move(fn)); }

TimerHandle FakeScheduler::periodic(qint64 ms, std::function<void()> fn) {
    // At least 1 ms, because advance() treats a period of 0 as a single shot.
    return add(ms, std::max<qint64>(1, ms), std::move(fn));
}

void FakeScheduler::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void FakeScheduler::advance(qint64 ms) {
    const qint64 target = _now.micros() + ms * 1000;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    for (;;) {
        auto it = _queue.begin();
        while (it != _queue.end() && !it->second->active) it = _queue.erase(it);
        if (it == _queue.end() || it->first.first > target) break;
        auto entry = it->second;
        const qint64 due = it->first.first;
        _queue.erase(it);
        _now = Timestamp::fromMicros(due);
        // Copied because the callback may cancel its own timer, which clears `entry->fn`.
        auto fn = entry->fn;
        if (entry->period > 0) {
            // Requeued before the callback runs, from the due time, so periods do not drift. With
            // a 4 ms timer, advance(10) fires at 4 and 8, leaves 12 queued and ends at 10.
            _queue.emplace(std::make_pair(due + entry->period * 1000, ++_seq), entry);
        } else {
            entry->active = false;
        }
        if (fn) fn();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    _now = Timestamp::fromMicros(target);
}

void FakeScheduler::flush() { advance(0); }

int FakeScheduler::pendingTimers() const {
    int n = 0;
    // Cancelled entries may still be queued, so they are skipped.
    for (const auto &[key, e] : _queue) n += e->active ? 1 : 0;
    return n;
}

qint64 FakeScheduler::nextDueIn() const {
    for (const auto &[key, e] : _queue) {
        if (e->active) return (key.first - _now.micros()) / 1000;
    }
    return -1;
}

} // namespace lirune
