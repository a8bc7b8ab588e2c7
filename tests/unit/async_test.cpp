/*
 * Exercises the asynchronous building blocks: timers and delays on a hand-driven clock, guards
 * that stop a coroutine whose owner has died, the awaiter for network replies, shared futures and
 * listener lists. The small coroutines at the top suspend on one of these and then record their
 * progress through a pointer to a variable of the test, which stays valid when the owner is
 * deleted. Time passes when a test calls advance, so each FakeScheduler has to exist before the
 * coroutine that waits on it is started.
 */
#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/reply_finished.h"
#include "core/async/shared_future.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>
#include <QPointer>

using namespace lirune;

namespace {

// An object whose coroutine outlives it unless the guard stops it.
struct Worker {
    // The guards handed out by this member turn false when it is destroyed together with the
    // Worker.
    Lifetime lifetime;
    int *touched;
    int value = 0;
    QCoro::Task<void> runGuarded() {
        // The guard is a local of the coroutine frame, so it can still be read after the Worker is
        // gone. It has to be taken before the first suspension, while the Worker is certainly
        // alive.
        auto alive = lifetime.guard();
        co_await scheduler().delay(1000);
        // Must come before any use of a member: both value and touched are reached through this,
        // which dangles once the owner is deleted.
        if (!alive) co_return;
        ++value;
        ++*touched;
    }
};

class QtWorker : public QObject {
public:
    int *touched = nullptr;
    QCoro::Task<void> runGuarded() {
        // QPointer clears itself when the QObject is destroyed, so it does for a QObject what the
        // lifetime guard does for a plain struct.
        QPointer<QtWorker> self(this);
        co_await scheduler().delay(500);
        if (!self) co_return;
        ++*touched;
    }
};

// A reply that finishes when told, as often as told (Qt 6.4 finishes a reply
// aborted before its queued start twice).
class ScriptedReply final : public QNetworkReply {
public:
    // setFinished is protected in QNetworkReply, hence the subclass. The state is set before the
    // signal, so a handler that asks isFinished gets true.
    void finish() {
        setFinished(true);
        emit finished();
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// Counts how often the await returns. The frame is freed when the coroutine ends, so the counter
// has to live with the caller.
QCoro::Task<void> countFinish(QNetworkReply *reply, int *resumed, QObject *handlers = nullptr) {
    co_await untilFinished(reply, handlers);
    ++*resumed;
}

// The future is taken by value and so kept in the coroutine frame for as long as the wait lasts.
// The tag records the order in which waiters are resumed.
QCoro::Task<int> awaitFuture(SharedFuture<int> f, QList<int> *order, int tag) {
    const int v = co_await f;
    order->append(tag);
    co_return v;
}

} // namespace

class AsyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timersFireInDueOrder() {
        FakeScheduler s;
        QStringList fired;
        auto a = s.singleShot(300, [&] { fired << QStringLiteral("a300"); });
        auto b = s.singleShot(100, [&] { fired << QStringLiteral("b100"); });
        auto c = s.singleShot(100, [&] { fired << QStringLiteral("c100"); });
        s.advance(99);
        QVERIFY(fired.isEmpty());
        s.advance(1);
        // Timers due at the same moment fire in the order they were scheduled, and both fire
        // although the timer for 300 ms was created first.
        QCOMPARE(fired, (QStringList{QStringLiteral("b100"), QStringLiteral("c100")}));
        s.advance(1000);
        QCOMPARE(fired.size(), 3);
        QVERIFY(!a.isActive());
    }

    void nowMovesToEachTimer() {
        FakeScheduler s;
        const Timestamp start = s.now();
        qint64 seenAt = -1;
        // Delays are given in milliseconds while timestamps count microseconds, so 250 ms is seen
        // as 250000. The callback sees its own due time and not the end of the advance, which
        // would be 1000000.
        auto t = s.singleShot(250, [&] { seenAt = s.now() - start; });
        s.advance(1000);
        QCOMPARE(seenAt, qint64(250000));
        QCOMPARE(s.now() - start, qint64(1000000));
    }

    void periodicAndCancel() {
        FakeScheduler s;
        int ticks = 0;
        auto p = s.periodic(30000, [&] { ++ticks; });
        // The ticks fall at 30, 60 and 90 s; a tick due exactly at the end of the advance is
        // included.
        s.advance(90000);
        QCOMPARE(ticks, 3);
        p.cancel();
        s.advance(90000);
        QCOMPARE(ticks, 3);
    }

    void droppedHandleCancels() {
        FakeScheduler s;
        int fired = 0;
        { auto t = s.singleShot(10, [&] { ++fired; }); }
        // The handle went out of scope in the block above and took its timer with it. Code that
        // wants a timer to fire must keep the handle.
        s.advance(100);
        QCOMPARE(fired, 0);
    }

    void timerScheduledFromCallbackFiresWithinSameAdvance() {
        FakeScheduler s;
        QList<qint64> at;
        // Lives outside the callback because a handle local to it would cancel the second timer as
        // soon as the callback returned.
        TimerHandle second;
        const Timestamp start = s.now();
        auto first = s.singleShot(100, [&] {
            at << (s.now() - start) / 1000;
            second = s.singleShot(100, [&] { at << (s.now() - start) / 1000; });
        });
        s.advance(500);
        // The second timer is scheduled at 100 ms for another 100 ms. At 200 ms it still lies
        // within the 500 ms of the running advance, so it fires there too.
        QCOMPARE(at, (QList<qint64>{100, 200}));
    }

    void delayResumesCoroutine() {
        FakeScheduler s;
        int touched = 0;
        Worker w{{}, &touched};
        // The returned task is dropped. A QCoro coroutine carries on without its task object,
        // which is why the guard is needed in the first place.
        w.runGuarded();
        s.advance(999);
        QCOMPARE(touched, 0);
        s.advance(1);
        QCOMPARE(touched, 1);
        QCOMPARE(w.value, 1);
    }

    // The death case: the owner is destroyed while its coroutine is suspended.
    void guardStopsCoroutineOfDeadOwner() {
        FakeScheduler s;
        int touched = 0;
        auto *w = new Worker{{}, &touched};
        w->runGuarded();
        delete w;
        s.advance(2000);
        QCOMPARE(touched, 0);
    }

    void qpointerStopsCoroutineOfDeadQObject() {
        FakeScheduler s;
        int touched = 0;
        auto *w = new QtWorker;
        w->touched = &touched;
        w->runGuarded();
        delete w;
        s.advance(1000);
        QCOMPARE(touched, 0);
    }

    // A reply's awaiter is resumed once, however often the reply says it
    // finished; an awaiter of a reply finished already does not wait.
    void replyAwaiterResumesOnce() {
        ScriptedReply reply;
        int resumed = 0;
        countFinish(&reply, &resumed);
        QCOMPARE(resumed, 0);
        reply.finish();
        QCOMPARE(resumed, 1);
        reply.finish(); // the frame of countFinish is gone: a second resume would run freed memory
        QCOMPARE(resumed, 1);
        // The reply is finished by now, so the coroutine runs to its end inside this call and the
        // count rises without another signal.
        countFinish(&reply, &resumed);
        QCOMPARE(resumed, 2);
    }

    // A reply deleted while its awaiter waits (its manager went with the
    // application object) resumes the awaiter, once: the coroutine ends
    // instead of staying suspended for the rest of the process.
    void replyAwaiterResumesWhenReplyIsDeleted_data() {
        QTest::addColumn<bool>("finishFirst");
        QTest::addColumn<bool>("withHandlers");
        QTest::newRow("deleted unfinished") << false << false;
        QTest::newRow("deleted unfinished, handlers on the reply") << false << true;
        QTest::newRow("finished, then deleted") << true << false;
        QTest::newRow("finished, then deleted, handlers on the reply") << true << true;
    }
    void replyAwaiterResumesWhenReplyIsDeleted() {
        QFETCH(bool, finishFirst);
        QFETCH(bool, withHandlers);
        // Declared before the reply is created and still alive when the reply is deleted, so the
        // wait must end through the reply's destruction and not through that of this object.
        QObject handlers;
        auto *reply = new ScriptedReply;
        int resumed = 0;
        countFinish(reply, &resumed, withHandlers ? &handlers : nullptr);
        if (finishFirst) reply->finish();
        // After a finish the awaiter has been resumed already, so the deletion below must add
        // nothing. Without one, the deletion is what brings the count to 1.
        QCOMPARE(resumed, finishFirst ? 1 : 0);
        delete reply; // after a finish, a second resume would run the freed frame
        QCOMPARE(resumed, 1);
    }

    void lifetimeEndTurnsGuardsFalse() {
        Lifetime l;
        auto g = l.guard();
        QVERIFY(g);
        l.end();
        QVERIFY(!g);
        // A guard requested after the end is false from the start, so a coroutine begun late is
        // stopped as well.
        QVERIFY(!l.guard());
    }

    void sharedFutureResumesEveryWaiterInOrder() {
        Completer<int> c;
        QList<int> order;
        // QCoro tasks start eagerly, so each call runs up to its await and registers there. That
        // makes the order of these lines the order of waiting.
        auto t1 = awaitFuture(c.future(), &order, 1);
        auto t2 = awaitFuture(c.future(), &order, 2);
        auto t3 = awaitFuture(c.future(), &order, 3);
        QVERIFY(order.isEmpty());
        c.complete(7);
        QCOMPARE(order, (QList<int>{1, 2, 3}));
        QCOMPARE(QCoro::waitFor(t2), 7);
        // Completed futures answer at once, and a second complete is ignored.
        c.complete(9);
        auto late = awaitFuture(c.future(), &order, 4);
        QCOMPARE(QCoro::waitFor(late), 7);
    }

    void sharedFutureSurvivesDroppedCompleter() {
        QList<int> order;
        auto c = std::make_unique<Completer<int>>();
        auto f = c->future();
        auto t = awaitFuture(f, &order, 1);
        c->complete(3);
        // The result belongs to state shared with the future, so it can still be read after the
        // completer has been destroyed.
        c.reset();
        QCOMPARE(QCoro::waitFor(t), 3);
    }

    void listenersRemoveOnDrop() {
        Listeners<int> l;
        QList<int> got;
        auto keep = l.add([&](int v) { got << v; });
        {
            auto gone = l.add([&](int v) { got << -v; });
            l.notify(1);
        }
        l.notify(2);
        // The value 1 reaches both listeners in the order they were added, giving 1 and -1. The
        // second subscription ends with its block, so 2 reaches just the first.
        QCOMPARE(got, (QList<int>{1, -1, 2}));
    }

    void listenerAddedDuringNotifyWaitsForNext() {
        Listeners<int> l;
        QList<int> got;
        // Kept outside the callback, since a subscription dropped at its end would remove the new
        // listener before the next notification.
        Listeners<int>::Subscription late;
        bool added = false;
        auto first = l.add([&](int v) {
            got << v;
            if (!added) {
                added = true;
                late = l.add([&](int w) { got << 100 + w; });
            }
        });
        l.notify(1);
        l.notify(2);
        // A listener added in the middle of the first notification does not receive that one: 101
        // is absent, and its first entry is 100 + 2 = 102.
        QCOMPARE(got, (QList<int>{1, 2, 102}));
    }
};

LIRUNE_TEST_MAIN(AsyncTest)
#include "async_test.moc"
