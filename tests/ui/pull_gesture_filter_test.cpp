// The pull gestures of the scroll views that refresh when pulled down at
// their top (moment notifications, the wallet, its bill): the wheel turned
// up or a drag from the top pulls, anything below the top or in another
// view leaves the pull alone, and a pull far enough refreshes once.
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QMouseEvent>
#include <QWheelEvent>

using namespace lirune;
using namespace lirune::ui;

namespace {

// A stand-in viewport that notes the wheel events that reach it.
class WheelSeenViewport final : public QWidget {
public:
    bool wheelSeen = false;

protected:
    void wheelEvent(QWheelEvent *event) override {
        wheelSeen = true;
        event->ignore();
    }
};

void sendPullWheel(QWidget *to, int delta) {
    QWheelEvent wheel(QPointF(50, 50), to->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(to, &wheel);
}

void sendPullMouse(QWidget *to, QEvent::Type type, int y) {
    const QPointF at(50, y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// Two watched viewports, each with its own answer to "at the top", and one
// the filter does not watch.
struct PullGestureRig {
    FakeScheduler clock;
    int refreshes = 0;
    PullToRefresh pull{[this]() -> QCoro::Task<void> {
                           ++refreshes;
                           co_return;
                       },
                       [] {}};
    PullGestureFilter filter{pull};
    WheelSeenViewport first;
    WheelSeenViewport second;
    WheelSeenViewport unwatched;
    bool firstAtTop = true;
    bool secondAtTop = true;

    PullGestureRig() {
        filter.watch(&first, [this] { return firstAtTop; });
        filter.watch(&second, [this] { return secondAtTop; });
    }
};

} // namespace

class PullGestureFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Wheel steps (120 a notch) pull by a quarter of their size while the
    // view is at the top and are taken from the view; steps down, or any
    // step below the top, reach the view and pull nothing.
    void wheel_data() {
        QTest::addColumn<bool>("atTop");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("notches");
        QTest::addColumn<double>("pull");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<bool>("viewSeesIt");
        QTest::newRow("up at the top") << true << 120 << 1 << 30.0 << 0 << false;
        QTest::newRow("two notches") << true << 120 << 2 << 60.0 << 0 << false;
        QTest::newRow("past the threshold") << true << 120 << 3 << 0.0 << 1 << false;
        QTest::newRow("down at the top") << true << -120 << 1 << 0.0 << 0 << true;
        QTest::newRow("up below the top") << false << 120 << 3 << 0.0 << 0 << true;
    }
    void wheel() {
        QFETCH(bool, atTop);
        QFETCH(int, delta);
        QFETCH(int, notches);
        QFETCH(double, pull);
        QFETCH(int, refreshes);
        QFETCH(bool, viewSeesIt);
        PullGestureRig r;
        r.firstAtTop = atTop;
        for (int i = 0; i < notches; ++i) sendPullWheel(&r.first, delta);
        QCOMPARE(r.pull.pullDistance(), pull);
        QCOMPARE(r.refreshes, refreshes);
        QCOMPARE(r.first.wheelSeen, viewSeesIt);
    }

    // A press at the top starts a drag: its moves pull by half the distance
    // (never upwards), its release refreshes past the threshold and springs
    // back short of it. A press below the top starts nothing, even when the
    // view reaches the top during the drag.
    void drag_data() {
        QTest::addColumn<bool>("atTopOnPress");
        QTest::addColumn<QList<int>>("moves"); // y of each move; the press is at 10
        QTest::addColumn<double>("pullBeforeRelease");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("long drag") << true << QList<int>{100, 200} << 95.0 << 1;
        QTest::newRow("short drag") << true << QList<int>{100} << 45.0 << 0;
        QTest::newRow("back up") << true << QList<int>{200, 0} << 0.0 << 0;
        QTest::newRow("from below the top") << false << QList<int>{100, 200} << 0.0 << 0;
    }
    void drag() {
        QFETCH(bool, atTopOnPress);
        QFETCH(QList<int>, moves);
        QFETCH(double, pullBeforeRelease);
        QFETCH(int, refreshes);
        PullGestureRig r;
        r.firstAtTop = atTopOnPress;
        sendPullMouse(&r.first, QEvent::MouseButtonPress, 10);
        r.firstAtTop = true;
        for (int y : moves) sendPullMouse(&r.first, QEvent::MouseMove, y);
        QCOMPARE(r.pull.pullDistance(), pullBeforeRelease);
        sendPullMouse(&r.first, QEvent::MouseButtonRelease, moves.last());
        QCOMPARE(r.refreshes, refreshes);
        QCOMPARE(r.pull.pullDistance(), 0.0);
        // The drag is over: moves without a new press pull nothing.
        sendPullMouse(&r.first, QEvent::MouseMove, 300);
        QCOMPARE(r.pull.pullDistance(), 0.0);
    }

    // Each watched view answers for its own top; a view the filter does not
    // watch keeps its wheel and never pulls.
    void eachViewHasItsOwnTop() {
        PullGestureRig r;
        r.firstAtTop = false;
        sendPullWheel(&r.first, 120);
        QCOMPARE(r.pull.pullDistance(), 0.0);
        QVERIFY(r.first.wheelSeen);
        sendPullWheel(&r.second, 120);
        QCOMPARE(r.pull.pullDistance(), 30.0);
        QVERIFY(!r.second.wheelSeen);
        r.unwatched.installEventFilter(&r.filter);
        sendPullWheel(&r.unwatched, 120);
        QCOMPARE(r.pull.pullDistance(), 30.0);
        QVERIFY(r.unwatched.wheelSeen);
    }
};

LIRUNE_TEST_MAIN(PullGestureFilterTest)
#include "pull_gesture_filter_test.moc"
