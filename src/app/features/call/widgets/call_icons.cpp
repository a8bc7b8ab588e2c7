#include "features/call/widgets/call_icons.h"

#include "shared/widgets/icon_font.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {

// The font's glyph for an icon.
const char *callGlyph(CallIcon icon) {
    switch (icon) {
    case CallIcon::phone: return "call";
    case CallIcon::hangUp: return "call_end";
    case CallIcon::mic: return "mic";
    case CallIcon::micOff: return "mic_off";
    case CallIcon::videocam: return "videocam";
    case CallIcon::videocamOff: return "videocam_off";
    case CallIcon::speaker: return "volume_up";
    case CallIcon::minus: return "remove";
    case CallIcon::square: return "crop_square";
    case CallIcon::close: return "close";
    case CallIcon::hourglass: return "hourglass_empty";
    default: return nullptr;
    }
}

void strikeCallIcon(QPainter &p) { p.drawLine(QPointF(4, 3), QPointF(21, 21)); }

void handsetPath(QPainter &p) {
    QPainterPath path;
    path.moveTo(6.6, 10.8);
    path.cubicTo(8.0, 13.6, 10.4, 16.0, 13.2, 17.4);
    path.lineTo(15.4, 15.2);
    path.cubicTo(15.7, 14.9, 16.1, 14.8, 16.4, 15.0);
    path.cubicTo(17.5, 15.4, 18.7, 15.6, 20.0, 15.6);
    path.cubicTo(20.6, 15.6, 21.0, 16.0, 21.0, 16.6);
    path.lineTo(21.0, 20.0);
    path.cubicTo(21.0, 20.6, 20.6, 21.0, 20.0, 21.0);
    path.cubicTo(10.6, 21.0, 3.0, 13.4, 3.0, 4.0);
    path.cubicTo(3.0, 3.4, 3.4, 3.0, 4.0, 3.0);
    path.lineTo(7.5, 3.0);
    path.cubicTo(8.1, 3.0, 8.5, 3.4, 8.5, 4.0);
    path.cubicTo(8.5, 5.3, 8.7, 6.5, 9.1, 7.6);
    path.cubicTo(9.2, 7.9, 9.1, 8.3, 8.9, 8.6);
    path.closeSubpath();
    p.fillPath(path, p.pen().color());
}

} // namespace

void paintCallIcon(QPainter &p, CallIcon icon, const QRectF &box, const QColor &color) {
    if (const char *glyph = callGlyph(icon); glyph && IconFont::paint(p, glyph, box, color)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case CallIcon::phone: handsetPath(p); break;
    case CallIcon::hangUp:
        p.translate(12, 12);
        p.rotate(135);
        p.translate(-12, -12);
        handsetPath(p);
        break;
    case CallIcon::mic:
    case CallIcon::micOff:
        p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        p.drawArc(QRectF(5.5, 6, 13, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 18), QPointF(12, 21));
        if (icon == CallIcon::micOff) strikeCallIcon(p);
        break;
    case CallIcon::videocam:
    case CallIcon::videocamOff: {
        p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
        QPolygonF lens;
        lens << QPointF(15, 11) << QPointF(21, 7.5) << QPointF(21, 16.5) << QPointF(15, 13);
        p.drawPolygon(lens);
        if (icon == CallIcon::videocamOff) strikeCallIcon(p);
        break;
    }
    case CallIcon::speaker: {
        QPolygonF cone;
        cone << QPointF(4, 9.5) << QPointF(8, 9.5) << QPointF(13, 5) << QPointF(13, 19) << QPointF(8, 14.5)
             << QPointF(4, 14.5);
        p.drawPolygon(cone);
        p.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(11, 5, 10, 14), -60 * 16, 120 * 16);
        break;
    }
    case CallIcon::minus: p.drawLine(QPointF(5, 12), QPointF(19, 12)); break;
    case CallIcon::square: p.drawRect(QRectF(5, 5, 14, 14)); break;
    case CallIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case CallIcon::hourglass:
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        p.drawLine(QPointF(7, 3), QPointF(17, 21));
        p.drawLine(QPointF(17, 3), QPointF(7, 21));
        break;
    }
    p.restore();
}

} // namespace lirune
