/*
 * Computes and draws one moment of the like animation without keeping any running state. The
 * caller turns elapsed time into value, that into scale and an opacity, and passes both to paint
 * with the same elapsed time.
 */
#include "features/moments/widgets/like_burst.h"

#include "core/ui/animation.h"
#include "shared/widgets/lottie_animation.h"

#include <QPainter>
#include <algorithm>

namespace lirune {

const char *const LikeBurst::kAsset = ":/assets/emoji/lottie/heart_eyes.json";

double LikeBurst::value(qint64 elapsedMs, qint64 growMs) {
    // Without a growth time the burst counts as fully grown, which also avoids a division by zero.
    if (growMs <= 0) return 1.0;
    return ui::curves::elasticOut(std::clamp(double(elapsedMs) / double(growMs), 0.0, 1.0));
}

double LikeBurst::scale(double value) { return std::clamp(value, 0.0, 1.2); }

double LikeBurst::cardOpacity(double value) {
    if (value <= 0.8) return 1.0;
    // Joins on without a jump: 0.8 gives 1, 1.0 gives 0.75.
    return std::clamp(2.0 - 1.25 * value, 0.0, 1.0);
}

double LikeBurst::pageOpacity(double value) {
    if (value <= 0.8) return 1.0;
    return std::clamp(1.0 - (value - 0.8) * 5.0, 0.0, 1.0);
}

void LikeBurst::paint(QPainter &p, QPointF centre, int sizePx, double scale, double opacity, qint64 elapsedMs) {
    if (scale <= 0 || opacity <= 0) return;
    static const auto animation = LottieAnimation::load(QString::fromLatin1(kAsset));
    if (!animation->isValid()) return;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int px = std::max(1, int(sizePx * dpr));
    // Rendered at the unscaled size in device pixels; drawImage then stretches it by the scale.
    const QImage frame = animation->frame(animation->frameAt(elapsedMs), QSize(px, px));
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = sizePx * scale;
    p.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), frame);
    p.restore();
}

} // namespace lirune
