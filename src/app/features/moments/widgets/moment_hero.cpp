/*
 * Works out and paints one frame of a picture flying between its spot on a page and its place in a
 * viewer. The transition value goes through progress(), and its result drives both the rectangle
 * and the corner radius in paint().
 */
#include "features/moments/widgets/moment_hero.h"

#include "core/ui/animation.h"
#include "features/moments/widgets/moment_card_face.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace lirune::HeroFlight {

double progress(double transition, bool opening) {
    const double t = std::clamp(transition, 0.0, 1.0);
    return opening ? ui::curves::fastOutSlowIn(t) : 1.0 - ui::curves::fastOutSlowIn(1.0 - t);
}

QRectF rectAt(const QRectF &spot, const QRectF &inViewer, double progress) {
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return QRectF(QPointF(mix(spot.left(), inViewer.left()), mix(spot.top(), inViewer.top())),
                  QPointF(mix(spot.right(), inViewer.right()), mix(spot.bottom(), inViewer.bottom())));
}

void paint(QPainter &p, const QImage &picture, const HeroSpot &spot, const QRectF &inViewer, double progress) {
    if (picture.isNull()) return;
    const QRectF at = rectAt(spot.rect, inViewer, progress);
    // Corners straighten on the way in: a radius of 12 is 9 at progress 0.25 and 0 at the viewer,
    // where no clip is set.
    const double radius = spot.radius * (1.0 - progress);
    p.save();
    // The picture stays opaque even when the caller's painter is fading other things; restore()
    // gives the caller its opacity back.
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(at, radius, radius);
        p.setClipPath(clip, Qt::IntersectClip);
    }
    MomentCardFace::paintCover(p, at, picture);
    p.restore();
}

} // namespace lirune::HeroFlight
