/*
 * Shows a long list of rows of differing heights while measuring just those near the view. Heights
 * are stored in content order, top to bottom, with -1 for an unmeasured row that counts with the
 * estimate, and a Fenwick tree sums them to convert between positions and pixels. The scroll
 * position is kept as an anchor, a row plus a pixel offset, or as pinned to the start. Data
 * changes adjust heights, anchor and tree, then call relayout(), which measures the window and
 * derives the scroll bar value from the anchor. Scrolling goes the other way, from value to
 * anchor, before the same relayout.
 */
#include "core/ui/virtual_list.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace lirune::ui {

namespace {
// How far a reversed list shorter than its view sits from the view's top.
qint64 bottomShift(bool reversed, qint64 total, int vh) { return reversed && total < vh ? vh - total : 0; }
} // namespace

VirtualListView::VirtualListView(QWidget *parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar floats over the rows' right edge, so its coming and going
    // never changes the rows' width (and their measured heights).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held and hovering would not work.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(40);
    _overlayBar = new QScrollBar(Qt::Vertical, this);
    _overlayBar->setObjectName(QStringLiteral("virtualListScrollBar"));
    // A rounded thumb on a clear track, without arrow buttons. The bar's own
    // sheet also keeps a sheet set on the list (a clear background, say)
    // from reaching it half-way, which leaves only bits of the arrows drawn.
    _overlayBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; border: none; margin: 0px; width: %1px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 130); border: none; border-radius: 3px;"
        " margin: 2px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
        " background: rgba(128, 128, 128, 190); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {"
        " background: none; border: none; height: 0px; width: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                                   .arg(kScrollBarWidth));
    _overlayBar->hide();
    // The hidden built-in bar holds the real scroll value; the floating bar forwards to it and
    // mirrors it.
    QObject::connect(_overlayBar, &QScrollBar::valueChanged, this,
                     [this](int v) { verticalScrollBar()->setValue(v); });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, _overlayBar, [this](int v) {
        // Blocked so that mirroring the value does not send it back to the built-in bar.
        const QSignalBlocker block(_overlayBar);
        _overlayBar->setValue(v);
    });
}

VirtualListView::~VirtualListView() = default;

// Cached heights are dropped because the same keys may mean other rows in a new adapter. The
// estimate is at least 1, so unmeasured rows take up space and a window of the view holds a
// limited number of them. A null adapter gives an empty list.
void VirtualListView::setAdapter(VirtualListAdapter *adapter) {
    _adapter = adapter;
    _estimate = adapter ? std::max(1, adapter->estimatedRowHeight()) : 56;
    _cache.clear();
    reset();
}

void VirtualListView::setReversed(bool reversed) {
    if (_reversed == reversed) return;
    _reversed = reversed;
    reset();
}

// Forgets the layout and returns to the start, but keeps the cache, so rows whose keys are known
// get their height back without a new measurement.
void VirtualListView::reset() {
    const int n = _adapter ? _adapter->rowCount() : 0;
    _heights.assign(size_t(n), -1);
    // Keys of vanished rows stay in the cache, so it is emptied when it outgrows the list: with
    // 100 rows, above 1400 entries.
    if (_cache.size() > 4 * n + 1000) _cache.clear();
    rebuildTree();
    _pinned = true;
    _anchor = _reversed ? std::max(0, n - 1) : 0;
    _anchorDelta = 0;
    _hoverRow = -1;
    relayout();
}

// The adapter must already hold the new rows, since changedRows are numbered as after the
// insertion and their keys are asked for here.
void VirtualListView::rowsInserted(int first, int count, const QList<int> &changedRows) {
    if (count <= 0) return;
    const int oldN = int(_heights.size());
    first = std::clamp(first, 0, oldN);
    // A reversed list has row 0 at the bottom of the content: with 10 rows, inserting at row 0
    // lands at position 10, the end, and inserting at row 3 lands at 7.
    const int at = _reversed ? oldN - first : first;
    _heights.insert(_heights.begin() + at, size_t(count), -1);
    const int n = int(_heights.size());
    for (int r : changedRows) {
        if (r < 0 || r >= n) continue;
        if (_adapter) _cache.remove(_adapter->rowKey(r));
        _heights[size_t(contentForRow(r))] = -1;
    }
    if (_pinned) {
        _anchor = _reversed ? n - 1 : 0;
        _anchorDelta = 0;
    } else if (_anchor >= at) {
        // The anchor follows its row, so the rows in view stay where they are: with the anchor at
        // 5, two rows inserted at 3 make it 7.
        _anchor += count;
    }
    rebuildTree();
    relayout();
}

void VirtualListView::rowsRemoved(int first, int count) {
    const int oldN = int(_heights.size());
    // A range that does not fit the known rows means the list and its adapter disagree, so
    // everything is read again.
    if (count <= 0 || first < 0 || first + count > oldN) {
        reset();
        return;
    }
    const int at = _reversed ? oldN - first - count : first;
    _heights.erase(_heights.begin() + at, _heights.begin() + at + count);
    const int n = int(_heights.size());
    if (_pinned) {
        _anchor = _reversed ? n - 1 : 0;
        _anchorDelta = 0;
    } else if (_anchor >= at + count) {
        _anchor -= count;
    } else if (_anchor >= at) {
        // The anchor row itself was removed: the row that slides into its place takes over,
        // without the old offset. The clamp below covers a removal at the end of the content.
        _anchor = at;
        _anchorDelta = 0;
    }
    _anchor = std::clamp(_anchor, 0, std::max(0, n - 1));
    if (_hoverRow >= n) _hoverRow = -1;
    rebuildTree();
    relayout();
}

// Marks the rows unmeasured and drops their cached heights, so relayout() measures those near the
// view again.
void VirtualListView::rowsChanged(int first, int count) {
    const int n = int(_heights.size());
    for (int r = std::max(0, first); r < std::min(n, first + count); ++r) {
        if (_adapter) _cache.remove(_adapter->rowKey(r));
        const int c = contentForRow(r);
        const int old = effective(c);
        _heights[size_t(c)] = -1;
        // The row now counts with the estimate, so the tree takes the difference: a row of 80 with
        // an estimate of 56 adds -24. This saves rebuilding the whole tree.
        treeAdd(c, effective(c) - old);
        // _otherHeights counts the rows whose height differs from the estimate; this row has just
        // stopped being one.
        _otherHeights -= int(old != _estimate);
    }
    relayout();
}

// Both indexes are row numbers, with `to` the place the row has after the move. Cached heights go
// by key, so they need no change.
void VirtualListView::rowMoved(int from, int to) {
    const int n = int(_heights.size());
    if (from < 0 || from >= n || to < 0 || to >= n) {
        reset();
        return;
    }
    if (from == to) return;
    const int cf = contentForRow(from), ct = contentForRow(to);
    // The rows between shift by one place: only their part of the tree
    // changes, and none of it while every row has the estimated height (a
    // list of rows of one height moves a row without a pass over the tree).
    if (_otherHeights == 0) {
        int *heights = _heights.data();
        const int moved = heights[cf];
        if (cf > ct) std::move_backward(heights + ct, heights + cf, heights + cf + 1);
        else std::move(heights + cf + 1, heights + ct + 1, heights + cf);
        heights[ct] = moved;
    } else {
        // Stores a height and passes its difference to the tree; _otherHeights stays right because
        // the move only reorders the same heights.
        const auto put = [this](int c, int h) {
            const int old = effective(c);
            _heights[size_t(c)] = h;
            treeAdd(c, effective(c) - old);
        };
        const int moved = _heights[size_t(cf)];
        const int step = cf < ct ? 1 : -1;
        // Each place takes its neighbour's height on the way to the target, and the moved one goes
        // in last: 10, 20, 30 with the first moved to the end becomes 20, 30, 10.
        for (int c = cf; c != ct; c += step) put(c, _heights[size_t(c + step)]);
        put(ct, moved);
    }
    if (!_pinned) {
        // The anchor stays with its row, whether that row was moved or was shifted by one place.
        if (_anchor == cf) _anchor = ct;
        else if (cf < ct && _anchor > cf && _anchor <= ct) --_anchor;
        else if (cf > ct && _anchor >= ct && _anchor < cf) ++_anchor;
    }
    // Remembered before the layout, as moving pixels is only right when the scroll value, the
    // width and the row heights all stay the same.
    const qint64 valueBefore = value();
    const int widthBefore = _cacheWidth;
    _heightChanged = false;
    relayout(false);
    if (value() != valueBefore || _heightChanged || _cacheWidth != widthBefore) {
        updateUncovered(); // the rows in view moved
        return;
    }
    // The rows that changed place, where they lie in the view: the rows
    // between keep their pixels, moved by the moved row's height (the
    // toolkit paints them again where it cannot move pixels), and the moved
    // row is painted in its new place.
    const qint64 shift = bottomShift(_reversed, contentHeight(), viewport()->height());
    const qint64 top = prefix(std::min(cf, ct)) - value() + shift;
    const qint64 bottom = prefix(std::max(cf, ct) + 1) - value() + shift;
    const QRect vp = viewport()->rect();
    if (bottom <= vp.top() || top > vp.bottom()) return;
    const QRect span(0, int(std::max<qint64>(top, vp.top())), vp.width(),
                     int(std::min<qint64>(bottom, vp.bottom() + 1) - std::max<qint64>(top, vp.top())));
    // What covers the view is not part of the moved rows, so the uncovered part of the span is
    // painted again instead.
    if (_covered) {
        viewport()->update(QRegion(span) - _covered());
        return;
    }
    // The floating scroll bar lies over the rows' right edge: pixels under
    // it are painted again, not moved.
    const int barLeft = _overlayBar->isVisible() ? _overlayBar->x() - viewport()->x() : vp.width();
    const QRect moving(span.left(), span.top(), std::clamp(barLeft, 0, span.width()), span.height());
    const int by = effective(ct);
    // A row that went up pushes the others down by its height, and the reverse. A row of 56 moved
    // from place 5 to 2 scrolls the span 56 pixels down, which frees the strip at its top for the
    // row.
    viewport()->scroll(0, cf > ct ? by : -by, moving);
    if (moving.width() < span.width())
        viewport()->update(QRect(moving.right() + 1, span.top(), span.width() - moving.width(), span.height()));
}

// Must be called while the adapter still gives the old rows, since the anchor is saved by key.
// With no rows the result stays invalid, and reload() then goes to the start.
VirtualListView::Anchor VirtualListView::captureAnchor() const {
    Anchor a;
    if (!_adapter || _heights.empty()) return a;
    a.pinned = _pinned;
    a.delta = _anchorDelta;
    const int c = std::clamp(_anchor, 0, int(_heights.size()) - 1);
    a.key = _adapter->rowKey(rowForContent(c));
    a.valid = true;
    return a;
}

// Restores the position after the rows were replaced, by searching all of them for the anchor's
// key. If that key is gone, or the view was pinned, it shows the start.
void VirtualListView::reload(const Anchor &anchor, const QSet<quint64> &changedKeys) {
    for (quint64 k : changedKeys) _cache.remove(k);
    const int n = _adapter ? _adapter->rowCount() : 0;
    _heights.assign(size_t(n), -1);
    int found = -1;
    for (int r = 0; r < n; ++r) {
        const quint64 key = _adapter->rowKey(r);
        const int c = contentForRow(r);
        // Known heights go in before the tree is built, so the restored position rests on real
        // heights where there are any.
        if (auto it = _cache.constFind(key); it != _cache.constEnd()) _heights[size_t(c)] = it.value();
        if (anchor.valid && key == anchor.key) found = c;
    }
    if (_cache.size() > 4 * n + 1000) _cache.clear();
    rebuildTree();
    if (anchor.valid && anchor.pinned) {
        _pinned = true;
        _anchor = _reversed ? std::max(0, n - 1) : 0;
        _anchorDelta = 0;
    } else if (found >= 0) {
        _pinned = false;
        _anchor = found;
        _anchorDelta = anchor.delta;
    } else {
        _pinned = true;
        _anchor = _reversed ? std::max(0, n - 1) : 0;
        _anchorDelta = 0;
    }
    if (_hoverRow >= n) _hoverRow = -1;
    relayout();
}

// --- Fenwick tree over the effective heights --------------------------------

void VirtualListView::rebuildTree() {
    // Builds the tree in one pass: each entry is complete when reached and is added to the next
    // entry that contains it. Entry i sums the i & -i heights ending at place i, counted from 1,
    // so entry 6 holds places 5 and 6 and passes its sum to entry 8.
    const int n = int(_heights.size());
    _tree.assign(size_t(n) + 1, 0);
    _otherHeights = 0;
    for (int i = 1; i <= n; ++i) {
        _tree[size_t(i)] += effective(i - 1);
        _otherHeights += int(effective(i - 1) != _estimate);
        const int j = i + (i & -i);
        if (j <= n) _tree[size_t(j)] += _tree[size_t(i)];
    }
}

void VirtualListView::treeAdd(int c, qint64 delta) {
    if (delta == 0) return;
    const int n = int(_heights.size());
    // Positions count from 0 and tree entries from 1: with 8 rows, a change at position 4 updates
    // entries 5, 6 and 8.
    for (int i = c + 1; i <= n; i += i & -i) _tree[size_t(i)] += delta;
}

void VirtualListView::setLeadingSpace(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == _lead) return;
    // The space is added in prefix() and is not in the tree, so no rebuild is needed.
    _lead = pixels;
    relayout();
    viewport()->update();
}

void VirtualListView::setAlwaysScrollable(bool always) {
    if (always == _alwaysScrollable) return;
    _alwaysScrollable = always;
    relayout();
    viewport()->update();
}

void VirtualListView::setScrollBarInsets(int top, int right) {
    top = std::max(0, top);
    right = std::max(0, right);
    if (top == _barTop && right == _barInset) return;
    _barTop = top;
    _barInset = right;
    relayout();
}

void VirtualListView::setBackdrop(std::function<void(QPainter &, const QRect &)> paint) {
    _backdrop = std::move(paint);
    // With this attribute Qt does not clear the viewport before painting, so the backdrop has to
    // fill the whole rectangle it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, bool(_backdrop));
    viewport()->update();
}

void VirtualListView::setCovered(std::function<QRegion()> covered) {
    _covered = std::move(covered);
    viewport()->update();
}

void VirtualListView::updateUncovered() {
    if (!_covered) {
        viewport()->update();
        return;
    }
    // The region is asked for at every update, so it may change between calls.
    viewport()->update(QRegion(viewport()->rect()) - _covered());
}

// The top of position c in content pixels: the leading space plus all heights before it. Passing
// the row count gives the full content height.
qint64 VirtualListView::prefix(int c) const {
    qint64 s = _lead;
    for (int i = std::min(c, int(_heights.size())); i > 0; i -= i & -i) s += _tree[size_t(i)];
    return s;
}

// Finds the row that contains y by descending the tree in halving steps. With heights 50, 30, 40
// and y = 60, the first two sum to 80, too far; the first alone fits, leaving 10, so the answer is
// position 1. A y in the leading space gives the first row, one past the end the last.
int VirtualListView::findContent(qint64 y) const {
    const int n = int(_heights.size());
    if (n == 0) return 0;
    int pos = 0;
    qint64 rem = y - _lead;
    int step = 1;
    while (step * 2 <= n) step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && _tree[size_t(pos + step)] <= rem) {
            pos += step;
            rem -= _tree[size_t(pos)];
        }
    }
    return std::clamp(pos, 0, n - 1);
}

qint64 VirtualListView::contentHeight() const { return prefix(int(_heights.size())); }

int VirtualListView::measuredRowCount() const {
    return int(std::count_if(_heights.begin(), _heights.end(), [](int h) { return h >= 0; }));
}

// Needs an adapter and a known width. The height comes from the cache when the key is there, and
// the tree gets the difference from the height assumed so far.
void VirtualListView::measure(int c) {
    const int row = rowForContent(c);
    const quint64 key = _adapter->rowKey(row);
    int h;
    if (auto it = _cache.constFind(key); it != _cache.constEnd()) {
        h = it.value();
    } else {
        // A negative height would read as unmeasured, so it becomes 0.
        h = std::max(0, _adapter->measureRow(row, _cacheWidth));
        ++_measureCalls;
        _cache.insert(key, h);
    }
    const int old = effective(c);
    _heights[size_t(c)] = h;
    treeAdd(c, h - old);
    _otherHeights += int(h != _estimate) - int(old != _estimate);
    if (h != old) _heightChanged = true;
}

// --- scrolling ---------------------------------------------------------------

qint64 VirtualListView::maxValue() const {
    // With the always-scrollable setting, 300 pixels of content in a view of 500 still give a
    // range of 1.
    return std::max<qint64>(_alwaysScrollable ? 1 : 0, contentHeight() - viewport()->height());
}

qint64 VirtualListView::value() const { return verticalScrollBar()->value(); }

// A normal list anchors the row at the view's top edge, a reversed one the row at its bottom edge,
// so height changes beyond that edge do not move what is shown. With rows of 56 and no leading
// space, a value of 130 gives position 2 and offset 18.
void VirtualListView::anchorFromValue(qint64 v) {
    const int n = int(_heights.size());
    if (n == 0) {
        _anchor = 0;
        _anchorDelta = 0;
        _pinned = true;
        return;
    }
    if (!_reversed) {
        _anchor = findContent(v);
        _anchorDelta = v - prefix(_anchor);
        _pinned = v <= 0;
    } else {
        const qint64 bottom = v + viewport()->height();
        _anchor = findContent(std::max<qint64>(0, bottom - 1));
        // The offset runs from the row's bottom edge and is zero or negative while the view ends
        // inside the content: value 100 and view height 200 put the edge at 300, in position 5,
        // which ends at 336, so it is -36.
        _anchorDelta = bottom - prefix(_anchor + 1);
        _pinned = v >= maxValue();
    }
}

qint64 VirtualListView::valueFromAnchor() const {
    if (_heights.empty()) return 0;
    if (_pinned) return _reversed ? maxValue() : 0;
    // The inverse of anchorFromValue(); the clamp below covers content that has become shorter
    // since the anchor was taken.
    const qint64 v = _reversed ? prefix(_anchor + 1) + _anchorDelta - viewport()->height() : prefix(_anchor) + _anchorDelta;
    return std::clamp<qint64>(v, 0, maxValue());
}

// Measures the rows around the anchor, then sets both scroll bars from it. Callers must have the
// heights, the tree and the anchor in agreement first.
void VirtualListView::relayout(bool repaint) {
    // A hidden view has no final size yet: it lays out when it is shown.
    if (!isVisible()) return;
    const int w = viewport()->width();
    // Heights depend on the width, so a new width makes both the stored and the cached ones
    // invalid.
    if (w != _cacheWidth) {
        _cacheWidth = w;
        _cache.clear();
        std::fill(_heights.begin(), _heights.end(), -1);
        rebuildTree();
    }
    const int n = int(_heights.size());
    const int vh = viewport()->height();
    if (_adapter && n > 0 && vh > 0) {
        // A negative overscan means one view height above and below.
        const int margin = _overscan >= 0 ? _overscan : vh;
        // Measuring may move rows; the anchor keeps the view still, so a few
        // rounds settle every row of the window.
        for (int round = 0; round < 8; ++round) {
            const qint64 v = valueFromAnchor();
            const qint64 total = contentHeight();
            const int c0 = findContent(std::max<qint64>(0, v - margin));
            const int c1 = findContent(std::min<qint64>(std::max<qint64>(0, total - 1), v + vh + margin));
            bool measured = false;
            for (int c = c0; c <= c1; ++c) {
                if (_heights[size_t(c)] < 0) {
                    measure(c);
                    measured = true;
                }
            }
            if (!measured) break;
        }
    }
    // Setting the range or the value calls scrollContentsBy(); the flag keeps that from replacing
    // the anchor and entering relayout() again.
    _settingValue = true;
    verticalScrollBar()->setRange(0, int(std::min<qint64>(maxValue(), INT_MAX)));
    verticalScrollBar()->setPageStep(std::max(1, vh));
    verticalScrollBar()->setValue(int(valueFromAnchor()));
    {
        const QSignalBlocker block(_overlayBar);
        _overlayBar->setRange(0, verticalScrollBar()->maximum());
        _overlayBar->setPageStep(verticalScrollBar()->pageStep());
        _overlayBar->setSingleStep(verticalScrollBar()->singleStep());
        _overlayBar->setValue(verticalScrollBar()->value());
    }
    const QRect vp = viewport()->geometry();
    const int barTop = std::min(_barTop, vp.height());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 that puts the bar flush
    // with the edge when the inset is 0.
    _overlayBar->setGeometry(vp.right() - _barInset - kScrollBarWidth + 1, vp.top() + barTop, kScrollBarWidth,
                             vp.height() - barTop);
    // Only content taller than the view shows the bar: the pixel a list
    // that always scrolls adds has nothing to show.
    _overlayBar->setVisible(contentHeight() > vh);
    _overlayBar->raise();
    _settingValue = false;
    if (repaint) updateUncovered();
    _laidOut.notify();
}

// Handles scrolling by the user or through the bar. The base class is not called, so no pixels are
// moved; relayout() repaints the uncovered view.
void VirtualListView::scrollContentsBy(int, int) {
    if (_settingValue) return;
    anchorFromValue(value());
    relayout();
    _scrolled.notify();
}

// Sets the anchor and leaves the bar to relayout(), whose flag silences scrollContentsBy(), so
// listeners are told once.
void VirtualListView::setScrollValue(qint64 v) {
    v = std::clamp<qint64>(v, 0, maxValue());
    if (v == value()) return;
    anchorFromValue(v);
    relayout();
    _scrolled.notify();
}

// The top in content pixels, not in the view. Only this row is measured; unmeasured rows before it
// count with the estimate, so the result can change as they are measured.
qint64 VirtualListView::rowTop(int row) {
    if (row < 0 || row >= int(_heights.size())) return 0;
    const int c = contentForRow(row);
    if (_heights[size_t(c)] < 0 && _adapter && _cacheWidth > 0) measure(c);
    return prefix(c);
}

int VirtualListView::rowHeight(int row) {
    if (row < 0 || row >= int(_heights.size())) return 0;
    const int c = contentForRow(row);
    if (_heights[size_t(c)] < 0 && _adapter && _cacheWidth > 0) measure(c);
    return effective(c);
}

bool VirtualListView::isMeasured(int row) const {
    return row >= 0 && row < int(_heights.size()) && _heights[size_t(contentForRow(row))] >= 0;
}

std::pair<int, int> VirtualListView::rowsAround(int margin) const {
    const int n = int(_heights.size());
    // An empty range whose end lies before its start, so a loop from first to last does nothing.
    if (n == 0) return {0, -1};
    const qint64 v = value();
    const qint64 total = contentHeight();
    const int c0 = findContent(std::max<qint64>(0, v - margin));
    const int c1 = findContent(std::min<qint64>(std::max<qint64>(0, total - 1), v + viewport()->height() + margin));
    const int r0 = rowForContent(c0), r1 = rowForContent(c1);
    // In a reversed list the upper position has the higher row number, so the two are put in
    // order.
    return {std::min(r0, r1), std::max(r0, r1)};
}

void VirtualListView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Changes made while hidden altered only the heights, the anchor and the tree; here they reach the
// scroll bars.
void VirtualListView::showEvent(QShowEvent *event) {
    QAbstractScrollArea::showEvent(event);
    relayout();
}

// Puts the row's top at the given fraction of the view height: 0 is the top edge, 0.5 the middle.
// The layout may measure rows that shift the target, so it is tried up to three times, until it is
// within a pixel or the view is at an end of its range.
void VirtualListView::scrollToRow(int row, double fraction) {
    const int n = int(_heights.size());
    if (!_adapter || row < 0 || row >= n) return;
    const int c = contentForRow(row);
    for (int round = 0; round < 3; ++round) {
        if (_heights[size_t(c)] < 0) measure(c);
        const qint64 target = prefix(c) - qint64(fraction * viewport()->height());
        _pinned = false;
        anchorFromValue(std::clamp<qint64>(target, 0, maxValue()));
        relayout();
        if (std::abs(prefix(c) - value() - qint64(fraction * viewport()->height())) <= 1 || value() == 0 ||
            value() == maxValue())
            break;
    }
}

void VirtualListView::scrollToStart() {
    _pinned = true;
    _anchor = _reversed ? std::max(0, int(_heights.size()) - 1) : 0;
    _anchorDelta = 0;
    relayout();
}

// For a reversed list the start is the bottom of the content.
bool VirtualListView::isAtStart() const { return _pinned; }

// --- geometry, painting, pointer ----------------------------------------------

int VirtualListView::rowAt(const QPoint &pos) const {
    const qint64 total = contentHeight();
    const qint64 y = value() + pos.y() - bottomShift(_reversed, total, viewport()->height());
    // The leading space, the area outside the rows and points beyond the sides belong to no row.
    if (_heights.empty() || y < _lead || y >= total || pos.x() < 0 || pos.x() >= viewport()->width()) return -1;
    return rowForContent(findContent(y));
}

// In viewport coordinates, possibly outside the visible part. An unknown row gives an empty
// rectangle, which the hover code relies on when no row was hovered.
QRect VirtualListView::rowRect(int row) const {
    if (row < 0 || row >= int(_heights.size())) return {};
    const int c = contentForRow(row);
    const qint64 top = prefix(c) - value() + bottomShift(_reversed, contentHeight(), viewport()->height());
    return QRect(0, int(top), viewport()->width(), effective(c));
}

void VirtualListView::paintEvent(QPaintEvent *event) {
    QPainter p(viewport());
    // A region of a few rectangles (a strip and a column: rows moved by
    // pixels and the column under the scroll bar) paints each on its own, so
    // the rows between them are painted only where the column crosses them;
    // a region of many (the rounded edges of what covers the view) paints
    // its bounding rectangle once.
    const QRegion &region = event->region();
    if (region.rectCount() < 2 || region.rectCount() > 3) {
        paintRows(p, event->rect());
        return;
    }
    for (const QRect &dirty : region) {
        // Rows are painted whole, so the clip keeps a row crossed by two rectangles from drawing
        // twice over the same pixels.
        p.setClipRect(dirty);
        paintRows(p, dirty);
    }
}

void VirtualListView::paintRows(QPainter &p, const QRect &dirty) {
    if (_backdrop) {
        // Saved and restored so that a pen, clip or transform set by the callback does not reach
        // the rows; each row below gets the same treatment.
        p.save();
        _backdrop(p, dirty);
        p.restore();
    }
    if (!_adapter || _heights.empty()) return;
    const int n = int(_heights.size());
    const int w = viewport()->width();
    const qint64 v = value();
    const qint64 shift = bottomShift(_reversed, contentHeight(), viewport()->height());
    // Only the rows the dirty rectangle touches.
    int c = findContent(std::max<qint64>(0, v + dirty.top() - shift));
    // The first row may begin above the dirty rectangle; from here each top follows by adding
    // heights, without another tree lookup.
    qint64 y = prefix(c) - v + shift;
    while (c < n && y <= dirty.bottom()) {
        const int h = effective(c);
        const int row = rowForContent(c);
        if (y + h > dirty.top() && h > 0) {
            RowPaintState state;
            state.hovered = row == _hoverRow;
            state.selected = _adapter->isRowSelected(row);
            p.save();
            _adapter->paintRow(p, row, QRect(0, int(y), w, h), state);
            p.restore();
        }
        y += h;
        ++c;
    }
}

void VirtualListView::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    if (row != _hoverRow) {
        const QRect old = rowRect(_hoverRow);
        _hoverRow = row;
        // Only the row left and the row entered change their look, so nothing else is repainted.
        viewport()->update(old);
        viewport()->update(rowRect(row));
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void VirtualListView::leaveEvent(QEvent *event) {
    if (_hoverRow >= 0) {
        viewport()->update(rowRect(_hoverRow));
        _hoverRow = -1;
    }
    QAbstractScrollArea::leaveEvent(event);
}

void VirtualListView::mousePressEvent(QMouseEvent *event) {
    // Another button clears the remembered row, so a later release cannot complete a click. A
    // press outside the rows goes to the base class.
    _pressRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    if (_pressRow >= 0) event->accept();
    else QAbstractScrollArea::mousePressEvent(event);
}

void VirtualListView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int row = rowAt(pos);
        // A click is a press and a release on the same row.
        if (row >= 0 && row == _pressRow) {
            // Cleared before the listeners run, as they may change the list.
            _pressRow = -1;
            event->accept();
            // The point is relative to the row's top left corner, so a listener can tell which
            // part of the row was hit.
            _clicked.notify(row, pos - rowRect(row).topLeft());
            return;
        }
    }
    _pressRow = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void VirtualListView::contextMenuEvent(QContextMenuEvent *event) {
    const int row = rowAt(event->pos());
    // Listeners get the global position, which is what a popup menu needs; outside the rows they
    // are not told.
    if (row >= 0) _contextMenu.notify(row, event->globalPos());
}

} // namespace lirune::ui
