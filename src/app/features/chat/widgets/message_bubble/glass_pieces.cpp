/*
 * Paints translucent dark shapes and puts an icon or a title on them. Both the icon button and the
 * title capsule start with the same glass background, which rounds itself to the rectangle it is
 * given. A caller measures a title with titleSize and passes a rectangle of that size to
 * paintTitle, so both must use the same fonts, paddings and line heights.
 */
#include "features/chat/widgets/message_bubble/glass_pieces.h"

#include "core/theme/app_fonts.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace lirune {

namespace {

constexpr double kGlassPadH = 16, kGlassPadV = 5;
constexpr double kTitleSize = 15, kSubtitleSize = 12;

QFont glassTitleFont() { return theme::appFont(kTitleSize, QFont::DemiBold); }
QFont glassSubtitleFont() { return theme::appFont(kSubtitleSize, QFont::Medium); }

} // namespace

void GlassPieces::paintGlass(QPainter &p, const QRectF &rect, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Capped at half the shorter side, so an oversized radius gives a full capsule: 296 on a 43 px
    // high title becomes 21.5.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    // The soft shadow below: a few widening rings of fading black.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath ring;
        const double grow = i * 2.5;
        ring.addRoundedRect(rect.translated(0, 8).adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
        p.setPen(Qt::NoPen);
        // The alpha falls from 13 for the innermost shape to 2 for the outermost. The shapes are
        // filled and overlap, so the shadow is darkest near the middle.
        p.setBrush(QColor(0, 0, 0, int(0.18 * 255 / 6 * (7 - i) / 3.5)));
        p.drawPath(ring);
    }
    QPainterPath shape;
    shape.addRoundedRect(rect, r, r);
    p.setBrush(QColor(0, 0, 0, int(0.28 * 255)));
    p.setPen(QPen(QColor(255, 255, 255, int(0.12 * 255)), 0.8));
    p.drawPath(shape);
    p.restore();
}

void GlassPieces::paintIconButton(QPainter &p, const QRectF &rect, LineIcon icon, double iconSize) {
    // The width as radius is always capped, which makes a square rectangle a circle.
    paintGlass(p, rect, rect.width());
    const QRectF box(rect.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
    LineIcons::paint(p, icon, box, QColor::fromRgba(0xFFF5F5F5));
}

QSizeF GlassPieces::titleSize(const QString &title, const QString &subtitle, double maxWidth) {
    const double titleW = QFontMetricsF(glassTitleFont()).horizontalAdvance(title);
    const double subW = subtitle.isEmpty() ? 0 : QFontMetricsF(glassSubtitleFont()).horizontalAdvance(subtitle);
    // A title alone needs 15 × 1.2 = 18 px, with the padding 28. A subtitle adds 1 + 13.8, giving
    // 42.8, rounded up to 43.
    const double h = kTitleSize * 1.2 + (subtitle.isEmpty() ? 0 : 1 + kSubtitleSize * 1.15);
    // Rounded up so that the text is not cut for a fraction of a pixel; a text wider than
    // `maxWidth` is shortened in paintTitle.
    return {std::min(maxWidth, std::ceil(std::max(titleW, subW) + 2 * kGlassPadH)), std::ceil(h + 2 * kGlassPadV)};
}

void GlassPieces::paintTitle(QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle) {
    paintGlass(p, rect, 296);
    const QRectF inner = rect.adjusted(kGlassPadH, kGlassPadV, -kGlassPadH, -kGlassPadV);
    // Keeps the font and pen set below from reaching the caller's painter.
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
