#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace lirune {

enum class LineIcon;

// The frosted dark pieces over a viewer's picture: a translucent capsule or
// circle (black at 28 %, a 0.8 px white border at 12 %, a soft shadow)
// holding an icon or a two-line title.
//
// What lies behind a piece shows through it blurred: `behind` is that scene
// already blurred (blurBehind), in the painter's coordinates from (0, 0);
// without it the pieces are painted without the blur.
class GlassPieces {
public:
    static constexpr double kBlurSigma = 18;

    // A Gaussian blur of sigma kBlurSigma in both directions (worked out on a
    // quarter-size copy with three box passes, then scaled back up).
    static QImage blurBehind(const QImage &scene);
    // The same for any sigma (in the image's pixels).
    static QImage gaussianBlurred(const QImage &image, double sigma);

    static void paintGlass(QPainter &painter, const QRectF &rect, double radius, const QImage &behind = {});
    // A `side` × `side` circle with the icon centred at `iconSize` in #F5F5F5.
    static void paintIconButton(QPainter &painter, const QRectF &rect, LineIcon icon, double iconSize,
                                const QImage &behind = {});
    // The title capsule: the title (white, 15 px, weight 600) and, when not
    // empty, the subtitle under it (#999999, 12 px, weight 500), both centred
    // and cut with an ellipsis.
    static QSizeF titleSize(const QString &title, const QString &subtitle, double maxWidth);
    static void paintTitle(QPainter &painter, const QRectF &rect, const QString &title, const QString &subtitle,
                           const QImage &behind = {});
};

} // namespace lirune
