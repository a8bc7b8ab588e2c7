#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

class QPainter;

namespace lirune {

// Translucent rounded rectangles (chips, pills, tinted boxes) drawn once per
// size and colours, then copied. A painted list draws them on every frame,
// and the raster engine hands large translucent fills to worker threads,
// which costs far more than copying the finished picture.
class RoundedRectImages {
public:
    static constexpr qint64 kBudgetBytes = 2LL * 1024 * 1024;
    static QImage image(const QSizeF &size, double radius, const QColor &fill, const QColor &outline, qreal dpr);
    // Draws the rectangle at `rect` (its size picks the picture).
    static void paint(QPainter &painter, const QRectF &rect, double radius, const QColor &fill,
                      const QColor &outline = QColor());
};

} // namespace lirune
