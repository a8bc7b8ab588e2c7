#include "features/settings/widgets/preview_bubble.h"

#include "core/theme/app_fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {

QRectF paintPreviewBubble(QPainter &p, const QRectF &area, double top, const QString &text, bool own, QRgb fill) {
    const QFont font = theme::appFont(15);
    const QFontMetricsF fm(font);
    const double w = std::min(fm.horizontalAdvance(text) + 28, area.width() * 0.75);
    const double h = fm.height() + 18;
    const QRectF box(own ? area.right() - 12 - w : area.left() + 12, top, w, h);
    const double r = 16, sharp = 4;
    QPainterPath path;
    path.moveTo(box.left() + r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    const double br = own ? sharp : r, bl = own ? r : sharp;
    path.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fill));
    p.drawPath(path);
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(box.adjusted(14, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text, Qt::ElideRight, w - 28));
    p.restore();
    return box;
}

} // namespace lirune
