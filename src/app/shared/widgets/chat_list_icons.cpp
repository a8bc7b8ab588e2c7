#include "shared/widgets/chat_list_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <optional>

namespace lirune {
namespace {

// The font's glyph for an icon; none for the outlined pin. The marks the
// line icons also draw are taken from them (sharedLineIcon).
const char *chatListGlyph(ChatListIcon icon) {
    switch (icon) {
    case ChatListIcon::picture: return "image";
    case ChatListIcon::video: return "videocam";
    case ChatListIcon::mic: return "mic";
    case ChatListIcon::document: return "description";
    case ChatListIcon::mapPin: return "location_on";
    case ChatListIcon::phone: return "call";
    case ChatListIcon::pin: return "push_pin";
    case ChatListIcon::speakerOff: return "volume_off";
    case ChatListIcon::bellRing: return "notifications_active";
    case ChatListIcon::bellOff: return "notifications_off";
    case ChatListIcon::doubleTick: return "done_all";
    case ChatListIcon::markRead: return "mark_chat_read";
    case ChatListIcon::markUnread: return "mark_chat_unread";
    case ChatListIcon::bin: return "delete";
    case ChatListIcon::binForever: return "delete_forever";
    case ChatListIcon::plusCircle: return "add_circle_outline";
    case ChatListIcon::pencil: return "edit";
    case ChatListIcon::group: return "group";
    case ChatListIcon::megaphone: return "campaign";
    default: return nullptr;
    }
}

void chatListIconPen(QPainter &p, const QColor &c, double w = 2.0) {
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void chatListIconBell(QPainter &p) {
    QPainterPath b;
    b.moveTo(6, 17);
    b.lineTo(6, 11);
    b.cubicTo(6, 7, 9, 5, 12, 5);
    b.cubicTo(15, 5, 18, 7, 18, 11);
    b.lineTo(18, 17);
    b.closeSubpath();
    p.drawPath(b);
    p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
    p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
}

void chatListIconPinShape(QPainter &p, bool filled, const QColor &c) {
    QPainterPath head;
    head.moveTo(8, 4);
    head.lineTo(16, 4);
    head.lineTo(15, 11);
    head.lineTo(18, 14);
    head.lineTo(6, 14);
    head.lineTo(9, 11);
    head.closeSubpath();
    if (filled) p.setBrush(c);
    p.drawPath(head);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 14), QPointF(12, 20.5));
}

void chatListIconTick(QPainter &p, double x, double y) {
    QPainterPath m;
    m.moveTo(x, y);
    m.lineTo(x + 3.5, y + 3.5);
    m.lineTo(x + 10, y - 3.5);
    p.drawPath(m);
}

void chatListIconBubble(QPainter &p) {
    QPainterPath b;
    b.addRoundedRect(QRectF(3.5, 4.5, 17, 12.5), 4, 4);
    p.drawPath(b);
    QPainterPath tail;
    tail.moveTo(7.5, 17);
    tail.lineTo(6.5, 20.5);
    tail.lineTo(11, 17);
    p.drawPath(tail);
}

// The shapes the line icons already draw.
std::optional<LineIcon> sharedLineIcon(ChatListIcon icon) {
    switch (icon) {
    case ChatListIcon::smile: return LineIcon::face;
    case ChatListIcon::contactCard: return LineIcon::contactCard;
    case ChatListIcon::search: return LineIcon::search;
    case ChatListIcon::qrScan: return LineIcon::scanner;
    case ChatListIcon::back: return LineIcon::back;
    default: return std::nullopt;
    }
}

} // namespace

void ChatListIcons::paint(QPainter &p, ChatListIcon icon, const QRectF &box, const QColor &c) {
    if (const std::optional<LineIcon> shared = sharedLineIcon(icon)) {
        LineIcons::paint(p, *shared, box, c);
        return;
    }
    if (const char *glyph = chatListGlyph(icon); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    chatListIconPen(p, c);
    switch (icon) {
    case ChatListIcon::picture:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
        p.drawEllipse(QPointF(9, 9.5), 1.6, 1.6);
        p.drawPolyline(QPolygonF({QPointF(4, 17.5), QPointF(10, 12.5), QPointF(13.5, 15.5), QPointF(16, 13.5),
                                  QPointF(20, 17)}));
        break;
    case ChatListIcon::video:
        p.drawRoundedRect(QRectF(3, 6.5, 12.5, 11), 2.5, 2.5);
        p.drawPolygon(QPolygonF({QPointF(15.5, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(15.5, 13.5)}));
        break;
    case ChatListIcon::mic:
        p.drawRoundedRect(QRectF(9, 3.5, 6, 11), 3, 3);
        p.drawArc(QRectF(5.5, 6.5, 13, 11.5), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 18), QPointF(12, 21));
        break;
    case ChatListIcon::document: {
        QPainterPath d;
        d.moveTo(6, 3.5);
        d.lineTo(14, 3.5);
        d.lineTo(18.5, 8);
        d.lineTo(18.5, 20.5);
        d.lineTo(6, 20.5);
        d.closeSubpath();
        p.drawPath(d);
        p.drawPolyline(QPolygonF({QPointF(14, 3.5), QPointF(14, 8), QPointF(18.5, 8)}));
        p.drawLine(QPointF(9, 13), QPointF(15.5, 13));
        p.drawLine(QPointF(9, 16.5), QPointF(15.5, 16.5));
        break;
    }
    case ChatListIcon::mapPin: {
        QPainterPath m;
        m.moveTo(12, 21);
        m.cubicTo(7, 15.5, 5.5, 12.5, 5.5, 9.5);
        m.cubicTo(5.5, 5.5, 8.5, 3, 12, 3);
        m.cubicTo(15.5, 3, 18.5, 5.5, 18.5, 9.5);
        m.cubicTo(18.5, 12.5, 17, 15.5, 12, 21);
        p.drawPath(m);
        p.drawEllipse(QPointF(12, 9.5), 2.3, 2.3);
        break;
    }
    case ChatListIcon::phone: {
        QPainterPath ph;
        ph.moveTo(6.5, 3.5);
        ph.lineTo(9.5, 3.5);
        ph.lineTo(11, 8);
        ph.lineTo(9, 9.5);
        ph.cubicTo(10, 12, 12, 14, 14.5, 15);
        ph.lineTo(16, 13);
        ph.lineTo(20.5, 14.5);
        ph.lineTo(20.5, 17.5);
        ph.cubicTo(20.5, 19, 19.5, 20.5, 17.5, 20.5);
        ph.cubicTo(10, 20, 4, 14, 3.5, 6.5);
        ph.cubicTo(3.5, 4.5, 5, 3.5, 6.5, 3.5);
        p.drawPath(ph);
        break;
    }
    case ChatListIcon::pin: chatListIconPinShape(p, true, c); break;
    case ChatListIcon::pinOutline: chatListIconPinShape(p, false, c); break;
    case ChatListIcon::speakerOff:
        p.drawPolygon(QPolygonF({QPointF(4, 9.5), QPointF(7.5, 9.5), QPointF(12, 5.5), QPointF(12, 18.5),
                                 QPointF(7.5, 14.5), QPointF(4, 14.5)}));
        p.drawLine(QPointF(15.5, 9.5), QPointF(20.5, 14.5));
        p.drawLine(QPointF(20.5, 9.5), QPointF(15.5, 14.5));
        break;
    case ChatListIcon::bellRing:
        chatListIconBell(p);
        p.drawArc(QRectF(1.5, 4, 5, 8), 100 * 16, 80 * 16);
        p.drawArc(QRectF(17.5, 4, 5, 8), 0, 80 * 16);
        break;
    case ChatListIcon::bellOff:
        chatListIconBell(p);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case ChatListIcon::doubleTick:
        chatListIconTick(p, 2.5, 12.5);
        chatListIconTick(p, 9.5, 12.5);
        break;
    case ChatListIcon::markRead:
        chatListIconBubble(p);
        chatListIconTick(p, 7.5, 10.8);
        break;
    case ChatListIcon::markUnread:
        chatListIconBubble(p);
        p.setBrush(c);
        p.drawEllipse(QPointF(18.5, 5.5), 3, 3);
        break;
    case ChatListIcon::bin:
    case ChatListIcon::binForever:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        if (icon == ChatListIcon::binForever) {
            p.drawLine(QPointF(10, 11), QPointF(14, 16));
            p.drawLine(QPointF(14, 11), QPointF(10, 16));
        } else {
            p.drawLine(QPointF(10, 10), QPointF(10, 17));
            p.drawLine(QPointF(14, 10), QPointF(14, 17));
        }
        break;
    case ChatListIcon::plusCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    case ChatListIcon::pencil: {
        QPainterPath pe;
        pe.moveTo(4, 20);
        pe.lineTo(5, 15.5);
        pe.lineTo(15.5, 5);
        pe.lineTo(19, 8.5);
        pe.lineTo(8.5, 19);
        pe.closeSubpath();
        p.drawPath(pe);
        p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
        break;
    }
    case ChatListIcon::group:
        p.drawEllipse(QPointF(9, 8.5), 3.2, 3.2);
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 9), 2.6, 2.6);
        p.drawArc(QRectF(14, 13.5, 8, 8), 0, 100 * 16);
        break;
    case ChatListIcon::megaphone:
        p.drawPolygon(QPolygonF({QPointF(3.5, 9.5), QPointF(8, 9.5), QPointF(18, 4.5), QPointF(18, 19.5),
                                 QPointF(8, 14.5), QPointF(3.5, 14.5)}));
        p.drawLine(QPointF(8, 14.5), QPointF(9.5, 20));
        p.drawLine(QPointF(20.5, 10), QPointF(20.5, 14));
        break;
    default: break;
    }
    p.restore();
}

} // namespace lirune
