#include "features/call/widgets/call_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>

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

// The handset of the line icons, on the grid already set up.
void handset(QPainter &p, const QColor &c) { LineIcons::paint(p, LineIcon::call, QRectF(0, 0, 24, 24), c); }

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
    case CallIcon::phone: handset(p, color); break;
    case CallIcon::hangUp:
        // Turned, the handset lies along the grid's diagonal: made smaller
        // so it stays inside the box.
        p.translate(12, 12);
        p.rotate(135);
        p.scale(0.85, 0.85);
        p.translate(-12, -12);
        handset(p, color);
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
