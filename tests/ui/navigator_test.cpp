/*
 * Drives the navigator's page stack through pushes, pops, replacements and edge swipes, and checks
 * which page shows, when transitions end and what each push's future receives. Every test builds
 * its own Fixture, a 600 by 400 navigator with a fake clock, and transitions move only as the test
 * advances that clock. Pages are bare named widgets, so the object name tells them apart. The
 * swipe and first-frame tests also need the real event loop, because exposure and painting don't
 * follow the fake clock.
 */
#include "core/ui/navigator.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QPushButton>

using namespace lirune;
using namespace lirune::ui;

namespace {

// The widget is made without a parent, since push(), setPages() and replaceTop() take it into the
// navigator. A popped page is destroyed there, so tests must not delete it themselves.
QWidget *page(const QString &name) {
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    return w;
}

// An object dropped with deleteLater() lives on until its DeferredDelete event is delivered. This
// delivers those events at once, so a test can check destruction without returning to the event
// loop.
void deliverDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Member order matters: the clock is built before the navigator and destroyed after it, so the
// navigator never outlives the time source its tests advance.
struct Fixture {
    Fixture() {
        nav.resize(600, 400);
        nav.show();
    }
    FakeScheduler clock;
    Navigator nav;
};

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // inMs and outMs are separate columns because a call page enters in 350 ms but leaves in 300;
    // the other kinds take the same time both ways.
    void pushAndPopRunTheirTransitions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("inMs");
        QTest::addColumn<int>("outMs");
        QTest::newRow("slide") << int(PageKind::slide) << 400 << 400;
        QTest::newRow("modal") << int(PageKind::modal) << 400 << 400;
        QTest::newRow("fade") << int(PageKind::fade) << 300 << 300;
        QTest::newRow("call") << int(PageKind::call) << 350 << 300;
    }
    void pushAndPopRunTheirTransitions() {
        QFETCH(int, kind);
        QFETCH(int, inMs);
        QFETCH(int, outMs);
        Fixture f;
        QWidget *a = page("a");
        QWidget *b = page("b");
        (void)f.nav.push(a, PageKind::none);
        QVERIFY(!f.nav.isTransitioning());
        auto result = f.nav.push(b, PageKind(kind));
        QVERIFY(f.nav.isTransitioning());
        // Brackets the end of the transition from both sides. For slide the clock stands at 380
        // ms, still moving, and then at 420 ms, finished.
        f.clock.advance(inMs - 20);
        QVERIFY(f.nav.isTransitioning());
        f.clock.advance(40);
        QVERIFY(!f.nav.isTransitioning());
        QVERIFY(b->isVisible());
        QVERIFY(!a->isVisible()); // covered pages are hidden, not destroyed
        QCOMPARE(f.clock.pendingTimers(), 0); // nothing runs while nothing moves

        // A QPointer turns null when its widget is destroyed, which is how the test sees that the
        // popped page is really gone and not just hidden.
        QPointer<QWidget> leaving(b);
        QVERIFY(f.nav.pop(42));
        // The future is completed by pop() itself, before the leaving transition has run, so a
        // caller gets its value without waiting for the animation.
        QVERIFY(result.isReady());
        QCOMPARE(result.result().toInt(), 42);
        QCOMPARE(f.nav.depth(), 1);
        QVERIFY(f.nav.isTransitioning());
        f.clock.advance(outMs + 20);
        QVERIFY(!f.nav.isTransitioning());
        deliverDeletes();
        QVERIFY(!leaving);
        QVERIFY(a->isVisible());
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void noneKindIsImmediate() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        (void)f.nav.push(page("b"), PageKind::none);
        QVERIFY(!f.nav.isTransitioning());
        QCOMPARE(f.nav.topPage()->objectName(), QStringLiteral("b"));
    }

    void aNewOperationEndsARunningTransition() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        (void)f.nav.push(page("b"), PageKind::slide);
        // Only 100 of the slide's 400 ms have passed, so b is still moving when c is pushed.
        f.clock.advance(100);
        (void)f.nav.push(page("c"), PageKind::slide);
        QCOMPARE(f.nav.depth(), 3);
        f.clock.advance(500);
        QCOMPARE(f.nav.topPage()->objectName(), QStringLiteral("c"));
        // Index 1 is b. Its entry was cut short, yet it must end up hidden like any covered page.
        QVERIFY(!f.nav.pageAt(1)->isVisible());
    }

    void setPagesReplacesTheStack() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        auto pending = f.nav.push(page("b"), PageKind::none);
        std::vector<PageSpec> pages;
        // The second string of RouteSettings is what settingsAt() gives back as location, query
        // included.
        pages.push_back(PageSpec{page("x"), PageKind::none, RouteSettings{"x", "/x", "/x", "k1"}});
        pages.push_back(PageSpec{page("y"), PageKind::fade, RouteSettings{"y", "/y?q=1", "/y", "k2"}});
        f.nav.setPages(std::move(pages));
        QCOMPARE(f.nav.depth(), 2);
        QVERIFY(pending.isReady());
        QVERIFY(!pending.result().isValid()); // removed without a pop: no value
        QCOMPARE(f.nav.settingsAt(1).location, QStringLiteral("/y?q=1"));
        // The new top page is a fade, which takes 300 ms, so 320 is enough to finish it.
        f.clock.advance(320);
        QVERIFY(!f.nav.isTransitioning());
        QCOMPARE(f.nav.topPage()->objectName(), QStringLiteral("y"));
    }

    void replaceTopKeepsTheRest() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        auto b = f.nav.push(page("b"), PageKind::none);
        f.nav.replaceTop(page("c"), PageKind::none);
        QCOMPARE(f.nav.depth(), 2);
        // Replacing a page also completes the future of the page it removes, so whoever awaits b
        // isn't left hanging.
        QVERIFY(b.isReady());
        QCOMPARE(f.nav.topPage()->objectName(), QStringLiteral("c"));
        QCOMPARE(f.nav.pageAt(0)->objectName(), QStringLiteral("a"));
    }

    void swipeFromTheLeftEdgeGoesBack() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        auto *b = page("b");
        auto *button = new QPushButton(QStringLiteral("b"), b);
        // The button covers the strip where the swipe starts, so the press lands on a child widget
        // and the navigator has to take the gesture over from it.
        button->setGeometry(0, 100, 200, 40);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        auto result = f.nav.push(b, PageKind::slide);
        f.clock.advance(450);
        QVERIFY(QTest::qWaitForWindowExposed(&f.nav));

        // The point is in button coordinates: (5, 20) is (5, 120) on the page, since the button
        // sits at y 100.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 20));
        // Ten moves from x 20 to 380, each 16 ms apart on the fake clock, carry the page well past
        // half of the 600 px width.
        for (int x = 20; x <= 400; x += 40) {
            f.clock.advance(16);
            QTest::mouseMove(button, QPoint(x, 22));
        }
        QVERIFY(f.nav.isTransitioning()); // the page follows the pointer
        // Given in the navigator's coordinates: y 22 on the button plus its offset of 100 makes
        // 122.
        QTest::mouseRelease(&f.nav, Qt::LeftButton, {}, QPoint(400, 122));
        f.clock.advance(450);
        QVERIFY(!f.nav.isTransitioning());
        QCOMPARE(f.nav.depth(), 1);
        QVERIFY(result.isReady());
        QCOMPARE(clicks, 0); // the press that started the swipe is not a click
    }

    void shortSwipeStays() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        QWidget *b = page("b");
        (void)f.nav.push(b, PageKind::slide);
        f.clock.advance(450);
        QVERIFY(QTest::qWaitForWindowExposed(&f.nav));
        // The drag goes from x 4 to 80, about an eighth of the width, with 200 ms before each
        // move. It is both short and slow, so the page slides back and stays on the stack.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 200));
        f.clock.advance(200);
        QTest::mouseMove(b, QPoint(60, 200));
        f.clock.advance(200);
        QTest::mouseMove(b, QPoint(80, 200));
        QTest::mouseRelease(&f.nav, Qt::LeftButton, {}, QPoint(80, 200));
        f.clock.advance(450);
        QCOMPARE(f.nav.depth(), 2);
        QVERIFY(b->isVisible());
    }

    void noSwipeAwayFromTheEdgeOrOnModalPages() {
        Fixture f;
        (void)f.nav.push(page("a"), PageKind::none);
        QWidget *b = page("b");
        (void)f.nav.push(b, PageKind::slide);
        f.clock.advance(450);
        // Starts at x 100, away from the edge, but travels 300 px, so the starting point and not
        // the distance is what rules the swipe out.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(b, QPoint(400, 200));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(400, 200));
        f.clock.advance(450);
        QCOMPARE(f.nav.depth(), 2);

        QWidget *c = page("c");
        (void)f.nav.push(c, PageKind::modal);
        f.clock.advance(450);
        // Starts at x 3, which is near enough to the edge on a slide page; here the modal kind
        // alone must prevent the swipe.
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(3, 200));
        QTest::mouseMove(c, QPoint(400, 200));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(400, 200));
        f.clock.advance(450);
        QCOMPARE(f.nav.depth(), 3);
    }

    void pagesReportTheirFirstFrame() {
        Fixture f;
        QStringList shown;
        auto sub = f.nav.onPageShown([&](QWidget *p) { shown << p->objectName(); });
        (void)f.nav.push(page("a"), PageKind::none);
        QVERIFY(QTest::qWaitForWindowExposed(&f.nav));
        // Retries while the real event loop runs, as the report comes with painting and not with
        // the fake clock.
        QTRY_COMPARE(shown, QStringList({"a"}));
        (void)f.nav.push(page("b"), PageKind::fade);
        f.clock.advance(16);
        QTRY_COMPARE(shown, QStringList({"a", "b"}));
        // Finishes the fade and then leaves 20 ms of real time, so a second report for either page
        // would have arrived before the last check.
        f.clock.advance(400);
        QTest::qWait(20);
        QCOMPARE(shown, QStringList({"a", "b"})); // once per page
    }

    void navigatorOfFindsTheNearestOne() {
        Fixture f;
        QWidget *a = page("a");
        auto *child = new QWidget(a);
        (void)f.nav.push(a, PageKind::none);
        QCOMPARE(Navigator::of(child), &f.nav);
        // A widget with no navigator among its parents must give null, while the child of a pushed
        // page finds the navigator holding that page.
        QWidget outside;
        QVERIFY(!Navigator::of(&outside));
        QVERIFY(f.nav.contains(a));
    }
};

LIRUNE_TEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
