#include "features/profile/widgets/profile_icons.h"

#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/icon_font.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {

// Draws the font's `glyph`; without the font, runs `draw` with the painter
// scaled to a 24 × 24 grid inside `box`, a round 1.8 px pen in `color` and
// no brush.
template <typename Draw>
ProfileIconPainter profileGridIcon(const char *glyph, Draw draw) {
    return [glyph, draw](QPainter &p, const QRectF &box, const QColor &color) {
        if (IconFont::paint(p, glyph, box, color)) return;
        p.save();
        p.translate(box.topLeft());
        p.scale(box.width() / 24.0, box.height() / 24.0);
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        draw(p, color);
        p.restore();
    };
}

} // namespace

ProfileIconPainter profileIcon(LineIcon icon) {
    return [icon](QPainter &p, const QRectF &box, const QColor &color) { LineIcons::paint(p, icon, box, color); };
}

ProfileIconPainter profileBellOffIcon() {
    return [](QPainter &p, const QRectF &box, const QColor &color) {
        if (IconFont::paint(p, "notifications_off", box, color)) return;
        LineIcons::paint(p, LineIcon::bell, box, color);
        p.save();
        p.translate(box.topLeft());
        p.scale(box.width() / 24.0, box.height() / 24.0);
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        p.restore();
    };
}

ProfileIconPainter profileLinkIcon() {
    return profileGridIcon("link", [](QPainter &p, const QColor &) {
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(10.5, 8.5, 11, 7), 3.5, 3.5);
    });
}

ProfileIconPainter profileFileIcon() { return profileIcon(LineIcon::file); }

ProfileIconPainter profileMicIcon() {
    return [](QPainter &p, const QRectF &box, const QColor &color) { ChatListIcons::paint(p, ChatListIcon::mic, box, color); };
}

ProfileIconPainter profileCopyIcon() { return profileIcon(LineIcon::copy); }

ProfileIconPainter profileEnvelopeIcon() {
    return profileGridIcon("mail_outline", [](QPainter &p, const QColor &) {
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
    });
}

ProfileIconPainter profileWarningIcon() {
    return profileGridIcon("warning", [](QPainter &p, const QColor &) {
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20.5), QPointF(2, 20.5)}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17.2));
    });
}

ProfileIconPainter profileDangerIcon() {
    return profileGridIcon("report", [](QPainter &p, const QColor &) {
        p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(16, 2.5), QPointF(21.5, 8), QPointF(21.5, 16),
                                 QPointF(16, 21.5), QPointF(8, 21.5), QPointF(2.5, 16), QPointF(2.5, 8)}));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
    });
}

ProfileIconPainter profilePersonOffIcon() {
    return profileGridIcon("person_off", [](QPainter &p, const QColor &) {
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
    });
}

ProfileIconPainter profileCopyrightIcon() {
    return profileGridIcon("copyright", [](QPainter &p, const QColor &) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawArc(QRectF(8.5, 8.5, 7, 7), 40 * 16, 280 * 16);
    });
}

} // namespace lirune
