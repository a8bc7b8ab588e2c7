#include "features/moments/utils/waterfall_layout.h"

#include <algorithm>
#include <vector>

namespace lirune {

int WaterfallLayout::columnWidthFor(int width, int gap, int columns) {
    return std::max(0, (width - gap * (columns - 1)) / columns);
}

WaterfallLayout WaterfallLayout::place(const QList<int> &heights, int width, int gap, int columns) {
    WaterfallLayout out;
    out.columnWidth = columnWidthFor(width, gap, columns);
    out.cards.reserve(heights.size());
    std::vector<int> filled(size_t(std::max(1, columns)), 0);
    std::vector<bool> started(filled.size(), false);
    for (int h : heights) {
        const auto shortest = std::min_element(filled.begin(), filled.end());
        const size_t column = size_t(shortest - filled.begin());
        const int y = started[column] ? *shortest + gap : 0;
        out.cards.append(QRect(int(column) * (out.columnWidth + gap), y, out.columnWidth, h));
        *shortest = y + h;
        started[column] = true;
    }
    out.height = filled.empty() ? 0 : *std::max_element(filled.begin(), filled.end());
    return out;
}

} // namespace lirune
