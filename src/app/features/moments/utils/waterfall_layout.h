#pragma once

#include <QList>
#include <QRect>

namespace lirune {

// Places cards of known heights in two columns: each card goes into the
// column whose filled height is smaller (the left one on a tie), so the
// columns grow evenly. Gaps separate the columns and the cards of a column.
struct WaterfallLayout {
    int columnWidth = 0;
    QList<QRect> cards;      // one per height, in the order given
    int height = 0;          // of the taller column, without a trailing gap

    static WaterfallLayout place(const QList<int> &heights, int width, int gap, int columns = 2);
    // The column width for a total width: what the gaps leave, split evenly.
    static int columnWidthFor(int width, int gap, int columns = 2);
};

} // namespace lirune
