#include "features/chat/widgets/album_bubble/album_grid.h"

#include "features/chat/widgets/album_bubble/album_content.h"

#include <algorithm>

namespace lirune {

QList<int> AlbumGrid::rowPattern(int count) {
    switch (std::min(count, kMaxShown)) {
    case 1: return {1};
    case 2: return {2};
    case 3: return {1, 2};
    case 4: return {2, 2};
    case 5: return {2, 3};
    case 6: return {3, 3};
    case 7: return {1, 3, 3};
    case 8: return {2, 3, 3};
    case 9: return {3, 3, 3};
    default: return {};
    }
}

QList<QRectF> AlbumGrid::cells(const QList<AlbumMediaItem> &items) {
    const int shown = std::min<int>(items.size(), kMaxShown);
    if (shown == 0) return {};
    if (shown == 1) {
        const AlbumMediaItem &item = items.first();
        double height = kSingleDefaultHeight;
        if (item.w && item.h && *item.w >= 1 && *item.h >= 1) {
            const double a = std::clamp(double(*item.w) / double(*item.h), 0.6, 1.6);
            height = std::min(kWidth / a, kSingleMaxHeight);
        }
        return {QRectF(0, 0, kWidth, height)};
    }
    QList<QRectF> out;
    double y = 0;
    for (int n : rowPattern(shown)) {
        const double w = (kWidth - (n - 1) * kGap) / n;
        const double h = n == 1 ? kFullRowHeight : (shown == 2 ? w * kPairTallness : w);
        for (int i = 0; i < n; ++i) out.append(QRectF(i * (w + kGap), y, w, h));
        y += h + kGap;
    }
    return out;
}

QSizeF AlbumGrid::size(const QList<QRectF> &cells) {
    double bottom = 0;
    for (const QRectF &c : cells) bottom = std::max(bottom, c.bottom());
    return cells.isEmpty() ? QSizeF() : QSizeF(kWidth, bottom);
}

} // namespace lirune
