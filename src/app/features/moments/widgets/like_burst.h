#pragma once

#include <QPointF>
#include <QtGlobal>

class QPainter;

namespace lirune {

// The heart burst shown over a card (80 px, grown in 400 ms) or over the
// detail page (120 px, 600 ms) when a moment is liked: the heart-eyes
// animation "assets/emoji/lottie/heart_eyes.json", scaled by a value that
// runs from 0 to 1 on an elastic curve and faded near its end. It shows for
// 800 ms; the animation itself plays on its own time meanwhile.
class LikeBurst {
public:
    static constexpr qint64 kShownMs = 800;
    static constexpr qint64 kCardGrowMs = 400;
    static constexpr qint64 kPageGrowMs = 600;
    static constexpr int kCardSize = 80;
    static constexpr int kPageSize = 120;
    static const char *const kAsset;

    // The driving value `elapsedMs` after the start (elastic: it passes 1).
    static double value(qint64 elapsedMs, qint64 growMs);
    // The scale: the value limited to 0..1.2.
    static double scale(double value);
    // The opacity over a card: 1 up to 0.8, then 2 − 1.25 × value, in 0..1.
    static double cardOpacity(double value);
    // The opacity over the page: 1 up to 0.8, then 1 − (value − 0.8) × 5, in 0..1.
    static double pageOpacity(double value);

    // Draws the burst centred on `centre`, `sizePx` square before scaling.
    static void paint(QPainter &p, QPointF centre, int sizePx, double scale, double opacity, qint64 elapsedMs);
};

} // namespace lirune
