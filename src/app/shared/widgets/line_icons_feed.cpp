// The feed and post icons of LineIcons: hearts, bell, search, menus, media
// badges, comment and share glyphs. Painted on the 24 × 24 grid that
// LineIcons::paint has already set up.
#include "shared/widgets/line_icons.h"

#include "shared/widgets/icon_pen.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {

QPainterPath feedHeartPath() {
    QPainterPath h;
    h.moveTo(12, 20.5);
    h.cubicTo(5.5, 15.5, 2.5, 12.3, 2.5, 8.6);
    h.cubicTo(2.5, 5.6, 4.8, 3.5, 7.5, 3.5);
    h.cubicTo(9.3, 3.5, 11, 4.5, 12, 6.2);
    h.cubicTo(13, 4.5, 14.7, 3.5, 16.5, 3.5);
    h.cubicTo(19.2, 3.5, 21.5, 5.6, 21.5, 8.6);
    h.cubicTo(21.5, 12.3, 18.5, 15.5, 12, 20.5);
    h.closeSubpath();
    return h;
}

} // namespace

void LineIcons::paintFeedIcon(QPainter &p, LineIcon icon, const QColor &c) {
    switch (icon) {
    case LineIcon::heart:
        setIconStroke(p, c);
        p.drawPath(feedHeartPath());
        break;
    case LineIcon::heartFilled:
        setIconFill(p, c);
        p.drawPath(feedHeartPath());
        break;
    case LineIcon::add:
        setIconStroke(p, c, 2.4);
        p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
        p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        break;
    case LineIcon::bell: {
        setIconStroke(p, c);
        QPainterPath b;
        b.moveTo(5, 17);
        b.lineTo(19, 17);
        b.lineTo(17.5, 14.5);
        b.lineTo(17.5, 10.5);
        b.cubicTo(17.5, 7, 15, 4.5, 12, 4.5);
        b.cubicTo(9, 4.5, 6.5, 7, 6.5, 10.5);
        b.lineTo(6.5, 14.5);
        b.closeSubpath();
        p.drawPath(b);
        p.drawArc(QRectF(9.8, 17.5, 4.4, 3.6), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 3), QPointF(12, 4.5));
        break;
    }
    case LineIcon::search:
        setIconStroke(p, c, 2.2);
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
        break;
    case LineIcon::deleteOutline:
        setIconStroke(p, c, 1.9);
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.8, 3.8), QPointF(14.2, 3.8), QPointF(15, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7.2, 20.5), QPointF(16.8, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
        break;
    case LineIcon::block:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(5.7, 5.7), QPointF(18.3, 18.3));
        break;
    case LineIcon::flag:
        setIconStroke(p, c, 1.9);
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
        p.drawPolyline(QPolygonF({QPointF(5.5, 4.5), QPointF(18.5, 4.5), QPointF(15.5, 9), QPointF(18.5, 13.5),
                                  QPointF(5.5, 13.5)}));
        break;
    case LineIcon::play: {
        setIconFill(p, c);
        QPainterPath t;
        t.moveTo(8, 5);
        t.lineTo(19, 12);
        t.lineTo(8, 19);
        t.closeSubpath();
        p.drawPath(t);
        break;
    }
    case LineIcon::photoLibrary:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(7, 3, 14, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
        p.drawPolyline(QPolygonF({QPointF(9, 14.5), QPointF(12, 10.5), QPointF(14.5, 13), QPointF(16, 11.5),
                                  QPointF(19, 14.5)}));
        break;
    case LineIcon::chatBubble: {
        setIconStroke(p, c, 1.9);
        QPainterPath b;
        b.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(b);
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7.5, 21), QPointF(12, 17)}));
        break;
    }
    case LineIcon::share:
        setIconStroke(p, c, 1.8);
        p.drawLine(QPointF(7.5, 10.8), QPointF(15.8, 6.4));
        p.drawLine(QPointF(7.5, 13.2), QPointF(15.8, 17.6));
        p.drawEllipse(QPointF(5.5, 12), 2.6, 2.6);
        p.drawEllipse(QPointF(18, 5.2), 2.6, 2.6);
        p.drawEllipse(QPointF(18, 18.8), 2.6, 2.6);
        break;
    case LineIcon::send: {
        setIconFill(p, c);
        QPainterPath s;
        s.moveTo(3, 20.5);
        s.lineTo(21.5, 12);
        s.lineTo(3, 3.5);
        s.lineTo(3, 10.2);
        s.lineTo(15, 12);
        s.lineTo(3, 13.8);
        s.closeSubpath();
        p.drawPath(s);
        break;
    }
    case LineIcon::keyboard:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        setIconFill(p, c);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 5; ++i) p.drawRect(QRectF(5 + i * 3.2, 8.2 + row * 3.2, 1.8, 1.8));
        p.drawRect(QRectF(7.5, 14.6, 9, 1.8));
        break;
    case LineIcon::people:
        setIconStroke(p, c, 1.8);
        p.drawEllipse(QPointF(9, 8.5), 3.3, 3.3);
        p.drawArc(QRectF(2.5, 14, 13, 11), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 7.5), 2.7, 2.7);
        p.drawArc(QRectF(13.5, 12.5, 9, 9), 20 * 16, 160 * 16);
        break;
    case LineIcon::hashTag:
        setIconStroke(p, c, 1.8);
        p.drawLine(QPointF(10, 4), QPointF(8, 20));
        p.drawLine(QPointF(16, 4), QPointF(14, 20));
        p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
        p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
        break;
    case LineIcon::article:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    case LineIcon::cleaning: {
        // A broom: the handle, the binding and the spread bristles.
        setIconStroke(p, c, 1.8);
        p.drawLine(QPointF(17.5, 2.5), QPointF(12.5, 10.5));
        p.drawRoundedRect(QRectF(8, 9.5, 8, 3.5), 1, 1);
        QPainterPath b;
        b.moveTo(8, 13);
        b.lineTo(4.5, 21);
        b.lineTo(19.5, 21);
        b.lineTo(16, 13);
        p.drawPath(b);
        p.drawLine(QPointF(10, 16), QPointF(9, 21));
        p.drawLine(QPointF(14, 16), QPointF(15, 21));
        break;
    }
    case LineIcon::videocamOff: {
        // The filled camera of `videocam`, cut open along a slash from the
        // top left to the bottom right corner.
        QPainterPath cut;
        cut.addRect(QRectF(0, 0, 24, 24));
        QPainterPath band;
        band.addPolygon(QPolygonF({QPointF(0.5, 3.5), QPointF(3.5, 0.5), QPointF(23.5, 20.5), QPointF(20.5, 23.5)}));
        p.save();
        p.setClipPath(cut.subtracted(band), Qt::IntersectClip);
        setIconFill(p, c);
        p.drawRoundedRect(QRectF(2.5, 6, 13.5, 12), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(17, 10.5), QPointF(21.5, 7), QPointF(21.5, 17), QPointF(17, 13.5)}));
        p.restore();
        setIconStroke(p, c, 2.0);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    default: break;
    }
}

} // namespace lirune
