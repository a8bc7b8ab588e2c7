#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace lirune {

struct AlbumMediaItem;

// The cells of an album's grid, always 264 px wide: one item in a cell
// shaped by its size (264 wide, 165 … 360 high, 198 without a usable size);
// two to nine items in rows of the pattern below, cells and rows 1 px apart.
// Items past the ninth are never shown.
class AlbumGrid {
public:
    static constexpr double kWidth = 264;
    static constexpr double kGap = 1;
    static constexpr int kMaxShown = 9;
    static constexpr double kSingleDefaultHeight = 198;
    static constexpr double kSingleMaxHeight = 360;
    static constexpr double kFullRowHeight = 131.5;
    static constexpr double kPairTallness = 1.28;

    // Cells per row, top row first, for 2 … 9 items (a count above nine is
    // read as nine); {1} for one item, empty for none.
    static QList<int> rowPattern(int count);
    // The cell of each shown item, in order, from the grid's top-left corner.
    static QList<QRectF> cells(const QList<AlbumMediaItem> &items);
    // The box the cells fill.
    static QSizeF size(const QList<QRectF> &cells);
};

} // namespace lirune
