#pragma once

#include "core/async/listeners.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QRegion>
#include <QSet>
#include <functional>
#include <vector>

class QPainter;
class QScrollBar;

namespace lirune::ui {

struct RowPaintState {
    bool hovered = false;
    bool selected = false;
};

// What a virtual list shows: rows counted, identified, measured and painted
// on demand. Rows are plain data; no widget exists per row.
class VirtualListAdapter {
public:
    virtual ~VirtualListAdapter() = default;
    virtual int rowCount() const = 0;
    // Stable identity of a row (its item's id), so a height survives inserts.
    virtual quint64 rowKey(int row) const = 0;
    // The row's height at this width.
    virtual int measureRow(int row, int width) const = 0;
    virtual void paintRow(QPainter &painter, int row, const QRect &rect, const RowPaintState &state) const = 0;
    // The height assumed for a row not measured yet.
    virtual int estimatedRowHeight() const { return 56; }
    virtual bool isRowSelected(int /*row*/) const { return false; }
};

// A scrolling list that measures and paints only the rows in view plus a
// margin above and below. Heights are cached per row key for the current
// width (a new width measures again). Positions of unmeasured rows come from
// the estimate; the row under the anchor stays in place when rows above it
// are measured, inserted or removed, so nothing jumps.
//
// Reversed lists (messages: row 0 is the newest, drawn at the bottom) anchor
// at the bottom: older rows added at the top do not move the view, and a view
// that sits at the newest row follows new rows.
class VirtualListView final : public QAbstractScrollArea {
public:
    // The scroll bar floats over the rows' right edge, this wide.
    static constexpr int kScrollBarWidth = 10;

    explicit VirtualListView(QWidget *parent = nullptr);
    ~VirtualListView() override;

    void setAdapter(VirtualListAdapter *adapter); // not owned; reset() follows
    void setReversed(bool reversed);
    bool isReversed() const { return _reversed; }
    // Extra pixels measured beyond each edge of the view (default: one view height).
    void setOverscan(int pixels) { _overscan = pixels; }
    // Empty content above the first row (lists that are not reversed): room
    // for what a page lays over the list's top, which the rows then scroll
    // under.
    void setLeadingSpace(int pixels);
    int leadingSpace() const { return _lead; }
    // A list that always scrolls counts its content at least one pixel taller
    // than the view, so a short list still takes the wheel (its scroll bar
    // shows only for content taller than the view).
    void setAlwaysScrollable(bool always);
    // The floating scroll bar keeps `right` pixels from the view's right
    // edge and starts `top` pixels below its top: room for what a page lays
    // along those edges (both 0 at first).
    void setScrollBarInsets(int top, int right);
    QScrollBar *floatingScrollBar() const { return _overlayBar; }
    // What lies under the rows, painted into a viewport rectangle before
    // them. With a backdrop the viewport is opaque: the widgets beneath it
    // are not painted again with every scroll step.
    void setBackdrop(std::function<void(QPainter &, const QRect &)> paint);
    // The part of the viewport that opaque widgets lying over it hide now
    // (viewport coordinates): scrolling and layout repaint the rest only.
    void setCovered(std::function<QRegion()> covered);

    // Tell the view what changed in the adapter (rows in adapter order).
    void reset();
    // Where the view stands, by row key: taken before the adapter's rows
    // change in ways the calls below cannot describe (rows moved, several
    // edits at once), and handed to reload() afterwards.
    struct Anchor {
        quint64 key = 0;
        qint64 delta = 0;
        bool pinned = true;
        bool valid = false;
    };
    Anchor captureAnchor() const;
    // Reads every row of the adapter again, keeps the cached heights of the
    // keys that stay (except `changedKeys`), and puts the anchor's row back
    // where it was; without it the view goes to the start.
    void reload(const Anchor &anchor, const QSet<quint64> &changedKeys = {});
    // `changedRows` (adapter rows after the insert) are measured again.
    void rowsInserted(int first, int count, const QList<int> &changedRows = {});
    void rowsRemoved(int first, int count);
    void rowsChanged(int first, int count);
    // One row moved from adapter row `from` to `to` (the others keep their
    // order); it keeps its measured height. The row the view stands on stays
    // in view, as reload() keeps it. Only the rows from `from` to `to` are
    // repainted, unless the view moved.
    void rowMoved(int from, int to);

    // Row under a point of the viewport, or -1; the row's rectangle in
    // viewport coordinates (empty when it is not laid out).
    int rowAt(const QPoint &viewportPos) const;
    QRect rowRect(int row) const;
    // Scrolls so that the row's top sits at `fraction` of the view's height.
    void scrollToRow(int row, double fraction = 0.0);
    // Scrolls to the first row (top, or bottom when reversed).
    void scrollToStart();
    bool isAtStart() const;

    // Scroll position in content pixels from the top (0 .. scrollMaximum()).
    qint64 scrollValue() const { return value(); }
    qint64 scrollMaximum() const { return maxValue(); }
    void setScrollValue(qint64 v);
    // The content position of a row's top edge and its height (measured now
    // when it was not).
    qint64 rowTop(int row);
    int rowHeight(int row);
    // Rows that lie within `margin` pixels of the view, as a range of rows
    // (first <= last; empty range (0, -1) without rows).
    std::pair<int, int> rowsAround(int margin) const;
    // The adapter rows that have been measured (in the cache of this width).
    bool isMeasured(int row) const;

    // Told after the scroll position moved by scrolling (wheel, bar, drag,
    // setScrollValue), not when layout alone changed it.
    [[nodiscard]] Listeners<>::Subscription onScrolled(std::function<void()> fn) { return _scrolled.add(std::move(fn)); }
    // Told after every layout pass (rows measured, range or position changed).
    [[nodiscard]] Listeners<>::Subscription onLaidOut(std::function<void()> fn) { return _laidOut.add(std::move(fn)); }

    [[nodiscard]] Listeners<int, QPoint>::Subscription onRowClicked(std::function<void(int, QPoint)> fn) {
        return _clicked.add(std::move(fn));
    }
    [[nodiscard]] Listeners<int, QPoint>::Subscription onRowContextMenu(std::function<void(int, QPoint)> fn) {
        return _contextMenu.add(std::move(fn));
    }

    // Inspection (tests, benchmarks).
    int measureCalls() const { return _measureCalls; }
    int measuredRowCount() const;
    qint64 contentHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Positions are kept in content order, top to bottom.
    int rowForContent(int c) const { return _reversed ? int(_heights.size()) - 1 - c : c; }
    int contentForRow(int r) const { return rowForContent(r); }
    int effective(int c) const { return _heights[size_t(c)] >= 0 ? _heights[size_t(c)] : _estimate; }
    void rebuildTree();
    void treeAdd(int c, qint64 delta);
    qint64 prefix(int c) const; // top of content row c
    int findContent(qint64 y) const; // content row holding pixel y
    void measure(int c);
    qint64 value() const;
    qint64 maxValue() const;
    void anchorFromValue(qint64 v);
    qint64 valueFromAnchor() const;
    // Measures the rows in and around the view and places the scroll bar;
    // then repaints the whole view when `repaint`.
    void relayout(bool repaint = true);
    void updateUncovered();
    void paintRows(QPainter &p, const QRect &dirty);

    VirtualListAdapter *_adapter = nullptr;
    bool _reversed = false;
    int _overscan = -1;
    int _lead = 0;
    int _estimate = 56;
    int _cacheWidth = -1;
    std::vector<int> _heights;   // per content row, -1 = not measured
    std::vector<qint64> _tree;   // Fenwick tree of effective heights
    int _otherHeights = 0;       // rows whose effective height is not the estimate
    QHash<quint64, int> _cache;  // row key → height at _cacheWidth
    // The anchor: content row `_anchor` and the distance of the view's edge
    // (top, or bottom for reversed lists) from that row's same edge.
    int _anchor = 0;
    qint64 _anchorDelta = 0;
    bool _alwaysScrollable = false;
    int _barInset = 0;
    int _barTop = 0;
    bool _pinned = true; // at the start of the list (top, or bottom when reversed)
    bool _settingValue = false;
    int _hoverRow = -1;
    int _pressRow = -1;
    int _measureCalls = 0;
    bool _heightChanged = false; // a row measured since this was cleared took another height
    QScrollBar *_overlayBar = nullptr;
    std::function<void(QPainter &, const QRect &)> _backdrop;
    std::function<QRegion()> _covered;
    Listeners<int, QPoint> _clicked;
    Listeners<int, QPoint> _contextMenu;
    Listeners<> _scrolled;
    Listeners<> _laidOut;
};

} // namespace lirune::ui
