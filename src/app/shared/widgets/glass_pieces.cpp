/*
 * Paints translucent rounded pieces with an icon or a title, and makes the blurred image that
 * shows through them. A caller blurs its scene once with blurBehind and passes the result to the
 * paint methods, which both go through paintGlass for shadow, backdrop, tint and border. titleSize
 * and paintTitle use the same fonts, padding and line heights, so a change to one must be matched
 * in the other.
 */
#include "shared/widgets/glass_pieces.h"

#include "core/theme/app_fonts.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace lirune {

namespace {

constexpr double kGlassPadH = 16, kGlassPadV = 5;
constexpr double kTitleSize = 15, kSubtitleSize = 12;

QFont glassTitleFont() { return theme::appFont(kTitleSize, QFont::DemiBold); }
QFont glassSubtitleFont() { return theme::appFont(kSubtitleSize, QFont::Medium); }

constexpr int kGlassBlurScale = 4; // the blur is worked out on a copy this many times smaller

// One running-sum box pass along the rows (horizontal) or the columns.
void viewerGlassBoxPass(QImage &img, int radius, bool horizontal) {
    // Each output pixel is the mean of 2 * radius + 1 neighbours. Sliding the window costs one
    // addition and one subtraction per step, so the time doesn't grow with the radius. With radius
    // 1, the row 0, 90, 90 becomes 30, 60, 90.
    const int w = img.width(), h = img.height();
    if (w == 0 || h == 0 || radius <= 0) return;
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int span = 2 * radius + 1;
    QImage out(img.size(), img.format());
    const auto *srcBits = reinterpret_cast<const QRgb *>(img.constBits());
    auto *dstBits = reinterpret_cast<QRgb *>(out.bits());
    // Counted in pixels, which needs a 32-bit format. The one stride serves both images, as they
    // share size and format.
    const int stride = int(img.bytesPerLine() / 4);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](const auto *bits, int i) {
            const int x = horizontal ? i : line, y = horizontal ? line : i;
            return bits + y * stride + x;
        };
        int sum[4] = {0, 0, 0, 0};
        // Fills the window around pixel 0. Positions outside the line repeat its end pixel, so the
        // borders don't fade towards transparent.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = *at(srcBits, std::clamp(i, 0, length - 1));
            sum[0] += qAlpha(c), sum[1] += qRed(c), sum[2] += qGreen(c), sum[3] += qBlue(c);
        }
        for (int i = 0; i < length; ++i) {
            *const_cast<QRgb *>(at(dstBits, i)) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            // Moves the window from i to i + 1: the pixel entering on the right is added and the
            // one leaving on the left is taken off, with the same repeated ends as above.
            const QRgb add = *at(srcBits, std::min(i + radius + 1, length - 1));
            const QRgb sub = *at(srcBits, std::max(i - radius, 0));
            sum[0] += qAlpha(add) - qAlpha(sub), sum[1] += qRed(add) - qRed(sub);
            sum[2] += qGreen(add) - qGreen(sub), sum[3] += qBlue(add) - qBlue(sub);
        }
    }
    img = out;
}

} // namespace

QImage GlassPieces::gaussianBlurred(const QImage &image, double sigma) {
    if (image.isNull() || sigma <= 0) return image;
    // Small sigmas stay at full size, where shrinking would cost visible detail; from sigma 8 the
    // quarter-size copy is used.
    const int scale = sigma >= 2 * kGlassBlurScale ? kGlassBlurScale : 1;
    // At least 1 pixel per side remains, since scaling to zero would give a null image. The
    // conversion matters too: the box pass reads 32-bit pixels, and averaging premultiplied
    // colours keeps transparent pixels from tinting their neighbours.
    QImage img = image.scaled(std::max(1, image.width() / scale), std::max(1, image.height() / scale),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of width w have the variance (w² − 1) / 4 of a Gaussian.
    const double s = sigma / scale;
    // Solves that variance for w = 2 * radius + 1. Sigma 18 at scale 4 gives s = 4.5 and radius 4,
    // so w = 9 and the variance is 20 against the wanted 20.25.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * s * s + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        viewerGlassBoxPass(img, radius, true);
        viewerGlassBoxPass(img, radius, false);
    }
    if (scale == 1) return img;
    // Goes back to the exact input size, because the division dropped remainders: a width of 1001
    // was blurred at 250.
    return img.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage GlassPieces::blurBehind(const QImage &scene) { return gaussianBlurred(scene, kBlurSigma); }

void GlassPieces::paintGlass(QPainter &p, const QRectF &rect, double radius, const QImage &behind) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Capped at half the shorter side, so an oversized radius yields a capsule, or a circle when
    // the rectangle is square.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    // The soft shadow below: a few widening rings of fading black.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath ring;
        const double grow = i * 2.5;
        ring.addRoundedRect(rect.translated(0, 8).adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
        p.setPen(Qt::NoPen);
        // The rings are filled shapes that overlap. The weights 6 to 1 add up to 21, and 21 / 3.5
        // / 6 is 1, so together they come to about 18 % black under the piece; single alphas run
        // from 13 down to 2.
        p.setBrush(QColor(0, 0, 0, int(0.18 * 255 / 6 * (7 - i) / 3.5)));
        p.drawPath(ring);
    }
    QPainterPath shape;
    shape.addRoundedRect(rect, r, r);
    if (!behind.isNull()) {
        // The inner save and restore drop the clip again before the border is drawn, as half of
        // its pen width lies outside the shape.
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        p.drawImage(QPointF(0, 0), behind);
        p.restore();
    }
    p.setBrush(QColor(0, 0, 0, int(0.28 * 255)));
    p.setPen(QPen(QColor(255, 255, 255, int(0.12 * 255)), 0.8));
    p.drawPath(shape);
    p.restore();
}

void GlassPieces::paintIconButton(QPainter &p, const QRectF &rect, LineIcon icon, double iconSize, const QImage &behind) {
    paintGlass(p, rect, rect.width(), behind);
    const QRectF box(rect.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
    LineIcons::paint(p, icon, box, QColor::fromRgba(0xFFF5F5F5));
}

QSizeF GlassPieces::titleSize(const QString &title, const QString &subtitle, double maxWidth) {
    const double titleW = QFontMetricsF(glassTitleFont()).horizontalAdvance(title);
    const double subW = subtitle.isEmpty() ? 0 : QFontMetricsF(glassSubtitleFont()).horizontalAdvance(subtitle);
    // Without a subtitle the height is 18 + 10 = 28; with one it is 18 + 1 + 13.8 + 10, rounded up
    // to 43.
    const double h = kTitleSize * 1.2 + (subtitle.isEmpty() ? 0 : 1 + kSubtitleSize * 1.15);
    return {std::min(maxWidth, std::ceil(std::max(titleW, subW) + 2 * kGlassPadH)), std::ceil(h + 2 * kGlassPadV)};
}

void GlassPieces::paintTitle(QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle,
                             const QImage &behind) {
    // Far more than half the height titleSize returns, so paintGlass cuts it down to round ends.
    paintGlass(p, rect, 296, behind);
    const QRectF inner = rect.adjusted(kGlassPadH, kGlassPadV, -kGlassPadH, -kGlassPadV);
    p.save();
    p.setFont(glassTitleFont());
    p.setPen(Qt::white);
    const QRectF titleRect(inner.left(), inner.top(), inner.width(), kTitleSize * 1.2);
    p.drawText(titleRect, Qt::AlignCenter,
               QFontMetricsF(glassTitleFont()).elidedText(title, Qt::ElideRight, inner.width()));
    if (!subtitle.isEmpty()) {
        p.setFont(glassSubtitleFont());
        p.setPen(QColor::fromRgba(0xFF999999));
        p.drawText(QRectF(inner.left(), titleRect.bottom() + 1, inner.width(), kSubtitleSize * 1.15), Qt::AlignCenter,
                   QFontMetricsF(glassSubtitleFont()).elidedText(subtitle, Qt::ElideRight, inner.width()));
    }
    p.restore();
}

} // namespace lirune
