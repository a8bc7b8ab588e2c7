#include "core/ui/virtual_list.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

using namespace lirune;
using namespace lirune::ui;

namespace {

// Rows keyed by id; a row is 40 px plus 20 px per 100 px the view is narrower than 500.
class Rows final : public VirtualListAdapter {
public:
    explicit Rows(int n) {
        for (int i = 0; i < n; ++i) ids.push_back(quint64(i + 1));
    }
    int rowCount() const override { return int(ids.size()); }
    quint64 rowKey(int row) const override { return ids[size_t(row)]; }
    int measureRow(int row, int width) const override {
        ++measured;
        if (oneHeight) return estimatedRowHeight();
        const int extra = width < 500 ? (500 - width) / 100 * 20 : 0;
        return 40 + (ids[size_t(row)] % 3 == 0 ? 20 : 0) + extra + tall.value(ids[size_t(row)], 0);
    }
    void paintRow(QPainter &p, int row, const QRect &r, const RowPaintState &) const override {
        ++painted;
        p.drawText(r, QString::number(ids[size_t(row)]));
    }
    int estimatedRowHeight() const override { return 50; }

    std::vector<quint64> ids;
    QHash<quint64, int> tall;
    bool oneHeight = false; // every row as tall as the estimate
    mutable int measured = 0;
    mutable int painted = 0;
};

struct Fixture {
    explicit Fixture(int n, bool reversed = false) : rows(n) {
        view.resize(500, 400);
        view.setReversed(reversed);
        view.setAdapter(&rows);
        view.show();
    }
    FakeScheduler clock;
    Rows rows;
    VirtualListView view;
};

} // namespace

class VirtualListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyRowsInViewAndTheMarginAreMeasured() {
        Fixture f(100000);
        // 400 px in view plus 400 px below: at most ~20 rows of 40-60 px.
        QVERIFY2(f.rows.measured <= 25, qPrintable(QString::number(f.rows.measured)));
        QCOMPARE(f.view.measuredRowCount(), f.rows.measured);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.rows.painted = 0;
        f.view.viewport()->repaint();
        QVERIFY(f.rows.painted > 0 && f.rows.painted <= 12);
        // The scroll range covers every row by estimate.
        QVERIFY(f.view.contentHeight() > 100000 * 40);
    }

    // Room left above the first row: the rows start below it, a point in it
    // hits no row, and scrolling moves the rows up into it and beyond.
    void leadingSpaceLiesAboveTheFirstRow() {
        Fixture f(50);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        const qint64 plain = f.view.contentHeight();
        f.view.setLeadingSpace(100);
        QCOMPARE(f.view.contentHeight(), plain + 100);
        QCOMPARE(f.view.rowRect(0).top(), 100);
        QCOMPARE(f.view.rowAt(QPoint(10, 99)), -1);
        QCOMPARE(f.view.rowAt(QPoint(10, 100)), 0);
        QCOMPARE(f.view.rowTop(1), 100 + f.view.rowHeight(0));
        f.view.setScrollValue(110);
        QCOMPARE(f.view.rowRect(0).top(), -10);
        QCOMPARE(f.view.rowAt(QPoint(10, 0)), 0);
        f.view.scrollToRow(3);
        QCOMPARE(f.view.rowRect(3).top(), 0);
        f.view.setScrollValue(f.view.scrollMaximum());
        QCOMPARE(f.view.rowRect(49).bottom(), f.view.viewport()->height() - 1);
    }

    void heightsAreCachedPerWidth() {
        Fixture f(2000);
        f.view.scrollToRow(1000);
        const int afterJump = f.rows.measured;
        f.view.scrollToRow(0);
        const int back = f.rows.measured;
        f.view.scrollToRow(1000);
        QCOMPARE(f.rows.measured, back); // seen rows are not measured again
        QVERIFY(afterJump > 0);
        // A new width measures again.
        const int before = f.rows.measured;
        f.view.resize(300, 400);
        QVERIFY(f.rows.measured > before);
        QCOMPARE(f.view.rowRect(1000).height(), 40 + (1001 % 3 == 0 ? 20 : 0) + 40);
    }

    void aChangedRowIsMeasuredAgain() {
        Fixture f(100);
        QCOMPARE(f.view.rowRect(1).height(), 40);
        f.rows.tall.insert(2, 100);
        f.view.rowsChanged(1, 1);
        QCOMPARE(f.view.rowRect(1).height(), 140);
        QCOMPARE(f.view.rowRect(2).top(), 140 + 40);
    }

    void insertsAboveKeepTheViewStill() {
        Fixture f(1000);
        f.view.scrollToRow(500);
        const QRect before = f.view.rowRect(500);
        const quint64 key = f.rows.rowKey(500);
        for (int i = 0; i < 10; ++i) f.rows.ids.insert(f.rows.ids.begin(), quint64(100000 + i));
        f.view.rowsInserted(0, 10);
        QCOMPARE(f.rows.rowKey(510), key);
        QCOMPARE(f.view.rowRect(510), before);
        // Removing them again keeps it still too.
        f.rows.ids.erase(f.rows.ids.begin(), f.rows.ids.begin() + 10);
        f.view.rowsRemoved(0, 10);
        QCOMPARE(f.view.rowRect(500), before);
    }

    void aListAtItsTopShowsNewRows() {
        Fixture f(50);
        QVERIFY(f.view.isAtStart());
        f.rows.ids.insert(f.rows.ids.begin(), quint64(999));
        f.view.rowsInserted(0, 1);
        QCOMPARE(f.view.rowAt(QPoint(10, 5)), 0);
        QCOMPARE(f.view.rowRect(0).top(), 0);
    }

    void reversedListSitsAtTheBottomAndFollowsNewRows() {
        Fixture f(1000, true);
        QVERIFY(f.view.isAtStart());
        const int vh = f.view.viewport()->height();
        QCOMPARE(f.view.rowRect(0).bottom(), vh - 1); // the newest row at the bottom
        // A new newest row: the view follows it.
        f.rows.ids.insert(f.rows.ids.begin(), quint64(5000));
        f.view.rowsInserted(0, 1);
        QCOMPARE(f.view.rowRect(0).bottom(), vh - 1);
        QCOMPARE(f.view.rowAt(QPoint(10, vh - 2)), 0);
    }

    void olderPagesDoNotMoveAReversedView() {
        Fixture f(200, true);
        f.view.scrollToRow(100, 0.35);
        QVERIFY(!f.view.isAtStart());
        const QRect before = f.view.rowRect(100);
        // An older page arrives at the far end (the top)...
        for (int i = 0; i < 30; ++i) f.rows.ids.push_back(quint64(7000 + i));
        f.view.rowsInserted(200, 30);
        QCOMPARE(f.view.rowRect(100), before);
        // ...and a new message at the bottom while the user reads older ones.
        f.rows.ids.insert(f.rows.ids.begin(), quint64(8000));
        f.view.rowsInserted(0, 1);
        QCOMPARE(f.view.rowRect(101), before);
        QVERIFY(!f.view.isAtStart());
    }

    // Rows changed in ways the single calls cannot describe (pages at both
    // ends, a row gone, another changed) are read again by key: the anchor
    // row stays in place and only the changed row is measured again.
    void reloadKeepsTheAnchorByKey_data() {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("top down") << false;
        QTest::newRow("reversed") << true;
    }
    void reloadKeepsTheAnchorByKey() {
        QFETCH(bool, reversed);
        Fixture f(300, reversed);
        f.view.scrollToRow(150, 0.35);
        const quint64 key = f.rows.rowKey(150);
        const QRect before = f.view.rowRect(150);
        const VirtualListView::Anchor anchor = f.view.captureAnchor();
        QVERIFY(anchor.valid && !anchor.pinned);
        for (int i = 0; i < 5; ++i) f.rows.ids.insert(f.rows.ids.begin(), quint64(9000 + i));
        for (int i = 0; i < 7; ++i) f.rows.ids.push_back(quint64(9100 + i));
        f.rows.ids.erase(f.rows.ids.begin() + 100); // a row far from the anchor goes
        // Beyond the kept row, seen from the anchor edge (the top, or the bottom when reversed).
        const quint64 changed = f.rows.rowKey(156);
        f.rows.tall.insert(changed, 80);
        const int measuredBefore = f.rows.measured;
        f.view.reload(anchor, {changed});
        const int at = 154; // 5 added before it, one removed before it
        QCOMPARE(f.rows.rowKey(at), key);
        QCOMPARE(f.view.rowRect(at), before);
        // The changed row was measured again with its new height; the kept rows were not.
        QVERIFY(f.rows.measured > measuredBefore);
        QCOMPARE(f.view.rowRect(156).height(), (changed % 3 == 0 ? 60 : 40) + 80);
        QVERIFY(f.rows.measured - measuredBefore < 25);
    }

    // One row moved elsewhere: it keeps its measured height, the rows
    // between shift by one place, the row the view stands on stays where it
    // was on screen (following it when it is the one that moved), and the
    // result is the layout a full reload by key gives.
    void aMovedRowKeepsItsHeightAndTheView_data() {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const bool reversed : {false, true}) {
            const char *kind = reversed ? "reversed, " : "top down, ";
            QTest::addRow("%sup across the view", kind) << reversed << false << 200 << 0;
            QTest::addRow("%sdown across the view", kind) << reversed << false << 10 << 250;
            QTest::addRow("%sthe row the view stands on moves", kind) << reversed << false << -1 << 5;
            QTest::addRow("%snext to the row in view", kind) << reversed << false << 160 << 151;
            QTest::addRow("%sa list at its start", kind) << reversed << true << 200 << 0;
        }
    }
    void aMovedRowKeepsItsHeightAndTheView() {
        QFETCH(bool, reversed);
        QFETCH(bool, atStart);
        QFETCH(int, from);
        QFETCH(int, to);
        Fixture f(300, reversed);
        if (!atStart) f.view.scrollToRow(150, 0.35);
        const auto indexOf = [&](quint64 key) {
            return int(std::find(f.rows.ids.begin(), f.rows.ids.end(), key) - f.rows.ids.begin());
        };
        // The row at the view's edge (top, or bottom when reversed).
        const quint64 viewed = f.view.captureAnchor().key;
        if (from < 0) from = indexOf(viewed);
        const quint64 movedKey = f.rows.rowKey(from);
        f.rows.tall.insert(movedKey, 100);
        f.view.rowsChanged(from, 1);
        const int height = f.view.rowHeight(from);
        QCOMPARE(height, (movedKey % 3 == 0 ? 60 : 40) + 100);
        f.view.reload(f.view.captureAnchor()); // lays out again with the row measured far from the view
        const QRect before = f.view.rowRect(indexOf(viewed));

        f.rows.ids.erase(f.rows.ids.begin() + from);
        f.rows.ids.insert(f.rows.ids.begin() + to, movedKey);
        f.view.rowMoved(from, to);
        const int measured = f.rows.measured;
        QCOMPARE(f.view.rowHeight(to), height);
        QCOMPARE(f.rows.measured, measured); // kept, not measured again
        QCOMPARE(f.view.isAtStart(), atStart);
        if (!atStart) QCOMPARE(f.view.rowRect(indexOf(viewed)), before);
        else if (!reversed) QCOMPARE(f.view.rowRect(0).top(), 0);
        else QCOMPARE(f.view.rowRect(0).bottom(), f.view.viewport()->height() - 1);

        QList<QRect> rects;
        for (int r = 0; r < 300; ++r) rects << f.view.rowRect(r);
        const qint64 value = f.view.scrollValue();
        f.view.reload(f.view.captureAnchor());
        QCOMPARE(f.view.scrollValue(), value);
        for (int r = 0; r < 300; ++r) QCOMPARE(f.view.rowRect(r), rects[r]);
    }

    void aMovedRowAmongMeasuredRows_data() {
        QTest::addColumn<bool>("oneHeight");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const bool one : {true, false}) {
            const char *kind = one ? "one height, " : "two heights, ";
            QTest::addRow("%sfrom far below to the top", kind) << one << 250 << 0;
            QTest::addRow("%sfrom the top to far below", kind) << one << 0 << 250;
            QTest::addRow("%swithin the view", kind) << one << 6 << 2;
        }
    }
    // Rows measured since the list was last laid out as a whole, all of the
    // estimated height or of two heights: the moved row and the rows it
    // passed keep whether they were measured, no row is measured again, and
    // the layout is the one a full reload by key gives.
    void aMovedRowAmongMeasuredRows() {
        QFETCH(bool, oneHeight);
        QFETCH(int, from);
        QFETCH(int, to);
        Fixture f(300);
        f.rows.oneHeight = oneHeight;
        f.view.setAdapter(&f.rows); // measured again
        QVERIFY(f.view.isMeasured(0) && !f.view.isMeasured(200));
        f.view.rowHeight(200); // one row measured far from the view
        QList<bool> measured;
        for (int r = 0; r < 300; ++r) measured << f.view.isMeasured(r);
        const int measureCalls = f.rows.measured;

        const quint64 key = f.rows.ids[size_t(from)];
        f.rows.ids.erase(f.rows.ids.begin() + from);
        f.rows.ids.insert(f.rows.ids.begin() + to, key);
        measured.move(from, to);
        f.view.rowMoved(from, to);
        // Rows that came into the view's margin are measured now, no others.
        int fresh = 0;
        for (int r = 0; r < 300; ++r) {
            if (measured[r]) QVERIFY2(f.view.isMeasured(r), qPrintable(QString::number(r)));
            else if (f.view.isMeasured(r)) ++fresh;
        }
        QCOMPARE(fresh, f.rows.measured - measureCalls);
        QVERIFY(fresh <= 1);

        QList<QRect> rects;
        for (int r = 0; r < 300; ++r) rects << f.view.rowRect(r);
        f.view.reload(f.view.captureAnchor());
        for (int r = 0; r < 300; ++r) QCOMPARE(f.view.rowRect(r), rects[r]);
    }

    void reloadWithTheAnchorGoneGoesToTheStart() {
        Fixture f(100, true);
        f.view.scrollToRow(50);
        const VirtualListView::Anchor anchor = f.view.captureAnchor();
        f.rows.ids.assign({1, 2, 3});
        f.view.reload(anchor);
        QVERIFY(f.view.isAtStart());
        QCOMPARE(f.view.rowRect(0).bottom(), f.view.viewport()->height() - 1);
    }

    void scrollingIsToldLayoutIsNot() {
        Fixture f(500);
        int scrolled = 0, laidOut = 0;
        auto a = f.view.onScrolled([&] { ++scrolled; });
        auto b = f.view.onLaidOut([&] { ++laidOut; });
        f.view.setScrollValue(300);
        QCOMPARE(f.view.scrollValue(), 300);
        QCOMPARE(scrolled, 1);
        f.view.verticalScrollBar()->setValue(500);
        QCOMPARE(scrolled, 2);
        f.view.setScrollValue(500); // no move, no news
        QCOMPARE(scrolled, 2);
        const int layouts = laidOut;
        f.rows.tall.insert(f.rows.rowKey(0), 30);
        f.view.rowsChanged(0, 1);
        QCOMPARE(scrolled, 2);
        QVERIFY(laidOut > layouts);
        // The rows around the view: every row in view, none far away.
        const auto [first, last] = f.view.rowsAround(0);
        QVERIFY(f.view.rowRect(first).intersects(f.view.viewport()->rect()));
        QVERIFY(f.view.rowRect(last).intersects(f.view.viewport()->rect()));
        QVERIFY(!f.view.rowRect(last + 1).intersects(f.view.viewport()->rect()));
    }

    void shortReversedListHugsTheBottom() {
        Fixture f(2, true);
        const int vh = f.view.viewport()->height();
        QCOMPARE(f.view.rowRect(0).bottom(), vh - 1);
        QCOMPARE(f.view.rowAt(QPoint(5, 5)), -1);
    }

    // A short list set to always scroll has one pixel of range: the wheel
    // moves its rows up by it and back.
    void shortListThatAlwaysScrolls() {
        Fixture f(2);
        QCOMPARE(f.view.scrollMaximum(), 0);
        f.view.setAlwaysScrollable(true);
        QCOMPARE(f.view.scrollMaximum(), 1);
        const auto turn = [&](int dy) {
            const QPointF at(20, 20);
            QWheelEvent wheel(at, f.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(f.view.viewport(), &wheel);
        };
        turn(-120);
        QCOMPARE(f.view.scrollValue(), 1);
        QCOMPARE(f.view.rowRect(0).top(), -1);
        turn(120);
        QCOMPARE(f.view.scrollValue(), 0);
        QCOMPARE(f.view.rowRect(0).top(), 0);
    }

    // The scroll bar is a thumb floating over the rows' right edge: below
    // the thumb the rows show through, with no arrow buttons or track, also
    // when the list carries a sheet of its own (a clear background).
    void scrollBarIsAThumbWithoutArrows_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("plain list") << QString();
        QTest::newRow("clear list") << QStringLiteral("background: transparent;");
    }
    void scrollBarIsAThumbWithoutArrows() {
        QFETCH(QString, sheet);
        FakeScheduler clock;
        Rows rows(100);
        QWidget host;
        host.resize(500, 400);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Base, Qt::white);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto *view = new VirtualListView(&host);
        view->setGeometry(host.rect());
        view->setStyleSheet(sheet);
        view->setAdapter(&rows);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QScrollBar *bar = view->floatingScrollBar();
        QVERIFY(bar->isVisible());
        const QRect strip = bar->geometry();
        QCOMPARE(strip, QRect(500 - VirtualListView::kScrollBarWidth, 0, VirtualListView::kScrollBarWidth, 400));
        const QImage shot = host.grab().toImage();
        // Left of the strip the rows' background, untouched by row texts.
        const auto under = [&](int y) { return shot.pixelColor(strip.left() - 4, y); };
        QVERIFY2(shot.pixelColor(strip.center().x(), 20) != under(20), "no thumb at the top");
        for (int y = strip.bottom() - 16; y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                QVERIFY2(shot.pixelColor(x, y) == under(y), qPrintable(QStringLiteral("mark at %1,%2").arg(x).arg(y)));
    }

    void clicksNameTheirRow() {
        Fixture f(100);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        int clicked = -1;
        QPoint inRow;
        auto sub = f.view.onRowClicked([&](int row, QPoint p) {
            clicked = row;
            inRow = p;
        });
        const QRect r = f.view.rowRect(3);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(7, 5));
        QCOMPARE(clicked, 3);
        QCOMPARE(inRow, QPoint(7, 5));
    }

    void scrollingMeasuresAsItGoes() {
        Fixture f(5000);
        const int start = f.rows.measured;
        f.view.verticalScrollBar()->setValue(20000);
        QVERIFY(f.rows.measured > start);
        QVERIFY(f.rows.measured - start <= 30);
        const int top = f.view.rowAt(QPoint(5, 0));
        QVERIFY(top > 300 && top < 500);
    }
};

LIRUNE_TEST_MAIN(VirtualListTest)
#include "virtual_list_test.moc"
