/*
 * Runs timers, queued tasks and the clock on Qt's event loop, behind the Scheduler interface. Both
 * timer calls go through makeTimer, which wraps a QTimer in a shared entry, starts it and hands it
 * back in a TimerHandle. Cancelling or dropping that handle releases the QTimer. The timers need a
 * running event loop on the thread that creates them.
 */
#include "core/async/real_scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace lirune {
namespace {

class QtTimerEntry final : public TimerHandle::Entry, public std::enable_shared_from_this<QtTimerEntry> {
public:
    QtTimerEntry(qint64 ms, bool repeat, std::function<void()> fn) : _fn(std::move(fn)) {
        _timer = new QTimer();
        _timer->setSingleShot(!repeat);
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setInterval(std::chrono::milliseconds(std::max<qint64>(0, ms)));
    }
    void start() {
        // A strong reference here would let the timer's own connection keep the entry alive.
        // shared_from_this() also fails inside a constructor, hence the separate start().
        std::weak_ptr<QtTimerEntry> weak = shared_from_this();
        QObject::connect(_timer, &QTimer::timeout, _timer, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto fn = self->_fn; // the callback may cancel or drop its own handle
            // Released before fn runs, so isActive() is already false inside the callback.
            if (self->_timer && self->_timer->isSingleShot()) self->release();
            if (fn) fn();
        });
        _timer->start();
    }
    ~QtTimerEntry() override { release(); }
    void cancel() override { release(); }
    bool isActive() const override { return _timer && _timer->isActive(); }

private:
    void release() {
        if (_timer) {
            _timer->stop();
            // Deferred because release() can run inside this timer's own timeout signal.
            _timer->deleteLater();
            _timer = nullptr;
        }
    }
    QTimer *_timer = nullptr;
    std::function<void()> _fn;
};

TimerHandle makeTimer(qint64 ms, bool repeat, std::function<void()> fn) {
    auto entry = std::make_shared<QtTimerEntry>(ms, repeat, std::move(fn));
    entry->start();
    return TimerHandle(entry);
}

} // namespace

Timestamp RealScheduler::now() const {
    // QDateTime has millisecond precision; the clock below gives microseconds.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return Timestamp::fromMicros(us);
}

TimerHandle RealScheduler::singleShot(qint64 ms, std::function<void()> fn) { return makeTimer(ms, false, std::move(fn)); }

TimerHandle RealScheduler::periodic(qint64 ms, std::function<void()> fn) { return makeTimer(ms, true, std::move(fn)); }

void RealScheduler::post(std::function<void()> fn) {
    // Queued delivery makes fn wait for the event loop even when the caller is already on the
    // application's thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

namespace {
Scheduler *&installed() {
    static Scheduler *s = nullptr;
    return s;
}
} // namespace

Scheduler &Scheduler::instance() {
    static RealScheduler real;
    // The installed pointer is borrowed, so it must outlive its use here.
    Scheduler *s = installed();
    return s ? *s : real;
}

void Scheduler::setInstance(Scheduler *scheduler) { installed() = scheduler; }

} // namespace lirune
