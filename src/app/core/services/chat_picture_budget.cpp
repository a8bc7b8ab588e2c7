/*
 * Turns a window's size and pixel ratio into a byte limit for decoded pictures: now() picks the
 * window, forWindow() does the arithmetic.
 */
#include "core/services/chat_picture_budget.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace lirune {

qint64 ChatPictureBudget::forWindow(const QSizeF &window, double dpr) {
    if (window.isEmpty() || !std::isfinite(dpr) || !(dpr > 0)) return kMostBytes;
    const double bytesPerPoint = dpr * dpr * 4;
    const double screen = window.width() * window.height() * bytesPerPoint;
    const double cutAtEdges = 2 * kLargestPictureSide * kLargestPictureSide * bytesPerPoint;
    // At 1200×800 and dpr 1, screen is 3,840,000, the sum 5,120,000 and the double 7,680,000,
    // which wins. At dpr 2 the double is 30,720,000 and kMostBytes applies.
    const double budget = std::max(screen + cutAtEdges, 2 * screen);
    return budget >= double(kMostBytes) ? kMostBytes : qint64(std::ceil(budget));
}

qint64 ChatPictureBudget::now() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return kMostBytes;
    const QWindow *largest = nullptr;
    for (const QWindow *w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible()) continue;
        if (!largest || qint64(w->width()) * w->height() > qint64(largest->width()) * largest->height()) largest = w;
    }
    if (!largest) return kMostBytes;
    return forWindow(QSizeF(largest->size()), largest->devicePixelRatio());
}

} // namespace lirune
