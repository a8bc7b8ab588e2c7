#pragma once
// Probes of the frosted glass pieces: a fine checkerboard to put behind them,
// and how far the greys of an area spread (sharp checks: far; blurred: near).
#include <QImage>
#include <QRect>
#include <algorithm>

namespace lirune::test {

// Black and white squares of 4 px.
inline QImage checkerboard(QSize size) {
    QImage board(size, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return board;
}

// The lightest grey of the area less its darkest.
inline int greySpread(const QImage &shot, const QRect &area) {
    int lo = 255, hi = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            lo = std::min(lo, qGray(shot.pixel(x, y)));
            hi = std::max(hi, qGray(shot.pixel(x, y)));
        }
    return hi - lo;
}

} // namespace lirune::test
