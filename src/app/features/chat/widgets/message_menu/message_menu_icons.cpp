/*
 * Draws the icons of the message menu into a given box and colour. `paint` tries three sources in
 * turn: icons shared with other widgets, a glyph from the icon font, and finally strokes drawn by
 * hand on a 24 x 24 grid. The strokes take over when the font call reports that it drew nothing.
 * `paintPlus` stands apart and draws directly in the caller's coordinates.
 */
#include "features/chat/widgets/message_menu/message_menu_icons.h"

#include "features/chat/widgets/message_bubble/media_icons.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/icon_font.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

// The font's glyph for an item's icon. The pin, the pencil, the folder, the
// copy and the bin are the chat list's, the file bubbles' and the line icons'
// own.
const char *menuGlyph(MessageMenuAction icon) {
    switch (icon) {
    case MessageMenuAction::reply: return "reply";
    case MessageMenuAction::forward: return "shortcut";
    case MessageMenuAction::saveAs: return "download";
    case MessageMenuAction::openFile: return "open_in_new";
    case MessageMenuAction::select: return "check_circle_outline";
    case MessageMenuAction::recall: return "undo";
    // Null means the action has no glyph here, and `paint` goes on to the stroke drawings.
    default: return nullptr;
    }
}

void menuIconPen(QPainter &p, const QColor &c) {
    // The width scales with the painter: on the 24-unit grid drawn into an 18 px box, 1.8 becomes
    // 1.35 px, while `paintPlus` gets the full 1.8.
    QPen pen(c, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// Strokes an open V from `a` through the tip to `b`; the path is not closed, so the head has no
// base line.
void menuIconArrowHead(QPainter &p, QPointF tip, QPointF a, QPointF b) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(tip);
    path.lineTo(b);
    p.drawPath(path);
}

} // namespace

// `filled` matters only for the pin, where it selects the solid icon over the outline.
void MessageMenuIcons::paint(QPainter &p, MessageMenuAction action, const QRectF &box, const QColor &c, bool filled) {
    switch (action) {
    case MessageMenuAction::pin:
        ChatListIcons::paint(p, filled ? ChatListIcon::pin : ChatListIcon::pinOutline, box, c);
        return;
    case MessageMenuAction::showInFolder: MediaIcons::paint(p, MediaIcon::folderOpen, box, c); return;
    case MessageMenuAction::copy: LineIcons::paint(p, LineIcon::copy, box, c); return;
    case MessageMenuAction::edit: ChatListIcons::paint(p, ChatListIcon::pencil, box, c); return;
    case MessageMenuAction::remove: LineIcons::paint(p, LineIcon::deleteOutline, box, c); return;
    default: break;
    }
    // Returns only if the glyph was really painted; a false result falls through to the strokes,
    // so the item still gets its icon.
    if (const char *glyph = menuGlyph(action); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Maps the 24-unit grid onto the box, so the coordinates below do not depend on its size: in
    // an 18 px box, 12 lands at 9 px.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    menuIconPen(p, c);
    switch (action) {
    case MessageMenuAction::reply: {
        QPainterPath path;
        path.moveTo(20, 19);
        path.cubicTo(20, 12, 15, 9.5, 9, 9.5);
        path.lineTo(4, 9.5);
        p.drawPath(path);
        menuIconArrowHead(p, QPointF(4, 9.5), QPointF(9, 4.5), QPointF(9, 14.5));
        break;
    }
    // The mirror image of the reply arrow, each x replaced by 24 - x; a change to one shape needs
    // the same change in the other.
    case MessageMenuAction::forward: {
        QPainterPath path;
        path.moveTo(4, 19);
        path.cubicTo(4, 12, 9, 9.5, 15, 9.5);
        path.lineTo(20, 9.5);
        p.drawPath(path);
        menuIconArrowHead(p, QPointF(20, 9.5), QPointF(15, 4.5), QPointF(15, 14.5));
        break;
    }
    // An arrow pointing down into a tray that is open at the top.
    case MessageMenuAction::saveAs:
        p.drawLine(QPointF(12, 3), QPointF(12, 14));
        menuIconArrowHead(p, QPointF(12, 14), QPointF(7.5, 9.5), QPointF(16.5, 9.5));
        p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(4, 20), QPointF(20, 20), QPointF(20, 14)}));
        break;
    // A frame left open at its upper right corner, where the arrow leaves it.
    case MessageMenuAction::openFile:
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 13)}));
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
        break;
    case MessageMenuAction::select:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    // A line that runs right, bends round and comes back below, with the arrow head at its upper
    // left start.
    case MessageMenuAction::recall: {
        QPainterPath path;
        path.moveTo(5, 9);
        path.lineTo(14, 9);
        path.cubicTo(18, 9, 20, 11.5, 20, 14.5);
        path.cubicTo(20, 17.5, 18, 20, 14, 20);
        path.lineTo(9, 20);
        p.drawPath(path);
        menuIconArrowHead(p, QPointF(5, 9), QPointF(9, 5), QPointF(9, 13));
        break;
    }
    default: break;
    }
    // The cases above leave with `break`, not `return`, so that this matches the `save()` and the
    // caller's painter keeps its transform and pen.
    p.restore();
}

void MessageMenuIcons::paintPlus(QPainter &p, const QRectF &box, const QColor &c, const QColor &circle) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(circle);
    p.drawEllipse(box);
    menuIconPen(p, c);
    const QPointF m = box.center();
    // Each arm is a quarter of the width, so the plus spans half the circle: in the menu's 24 px
    // box it reaches 6 px each way from the centre.
    const double r = box.width() * 0.25;
    p.drawLine(QPointF(m.x() - r, m.y()), QPointF(m.x() + r, m.y()));
    p.drawLine(QPointF(m.x(), m.y() - r), QPointF(m.x(), m.y() + r));
    p.restore();
}

} // namespace lirune
