/*
 * Draws the app's small icons at any size and colour, preferring a glyph from the icon font and
 * falling back to vector shapes drawn by hand. paint looks up a glyph name and tries the font
 * first; when there is no name or the font reports that it drew nothing, a switch draws the icon
 * on a 24 by 24 grid scaled to the target box. Icons with no case in that switch are handed to
 * paintFeedIcon on the same grid. pixmap renders through paint into a transparent image, and icon
 * bundles two such images for normal and double density screens.
 */
#include "shared/widgets/line_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/icon_pen.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace lirune {
namespace {

// The font's glyph for an icon; none for the outlined marks the font lacks
// (check circle outline, contact card, broken picture outline), the
// white-on-disc marks, and the crossed-out camera, whose slash stands free
// of the body on both sides (the font's joins the body on one).
const char *lineIconGlyph(LineIcon icon) {
    // The glyph names are the font's own and need not match the enumerator, as with globe and
    // "language" or heart and "favorite_border". They are string literals, so the returned pointer
    // stays valid and the caller frees nothing.
    switch (icon) {
    case LineIcon::person: return "person";
    case LineIcon::lock: return "lock";
    case LineIcon::eye: return "visibility";
    case LineIcon::eyeOff: return "visibility_off";
    case LineIcon::atSign: return "alternate_email";
    case LineIcon::face: return "sentiment_satisfied";
    case LineIcon::camera: return "photo_camera";
    case LineIcon::check: return "check";
    case LineIcon::shield: return "verified_user";
    case LineIcon::devices: return "devices";
    case LineIcon::speed: return "speed";
    case LineIcon::phone: return "smartphone";
    case LineIcon::scanner: return "qr_code_scanner";
    case LineIcon::refresh: return "refresh";
    case LineIcon::computer: return "computer";
    case LineIcon::globe: return "language";
    case LineIcon::close: return "close";
    case LineIcon::back: return "arrow_back_ios_new";
    case LineIcon::error: return "error_outline";
    case LineIcon::qrCode: return "qr_code";
    case LineIcon::password: return "password";
    case LineIcon::callMade: return "call_made";
    case LineIcon::callReceived: return "call_received";
    case LineIcon::callMissedOutgoing: return "call_missed_outgoing";
    case LineIcon::callMissed: return "call_missed";
    case LineIcon::call: return "call";
    case LineIcon::videocam: return "videocam";
    case LineIcon::chevronRight: return "chevron_right";
    case LineIcon::image: return "image";
    case LineIcon::brokenImage: return "broken_image";
    case LineIcon::download: return "download";
    case LineIcon::moreHoriz: return "more_horiz";
    case LineIcon::heart: return "favorite_border";
    case LineIcon::heartFilled: return "favorite";
    case LineIcon::add: return "add";
    case LineIcon::bell: return "notifications_none";
    case LineIcon::search: return "search";
    case LineIcon::deleteOutline: return "delete_outline";
    case LineIcon::block: return "block";
    case LineIcon::flag: return "outlined_flag";
    case LineIcon::play: return "play_arrow";
    case LineIcon::photoLibrary: return "photo_library";
    case LineIcon::chatBubble: return "chat_bubble_outline";
    case LineIcon::share: return "share";
    case LineIcon::send: return "send";
    case LineIcon::keyboard: return "keyboard";
    case LineIcon::people: return "people";
    case LineIcon::hashTag: return "tag";
    case LineIcon::article: return "article";
    case LineIcon::cleaning: return "cleaning_services";
    case LineIcon::copy: return "content_copy";
    case LineIcon::file: return "insert_drive_file";
    // An enumerator without a case ends here silently, and null makes paint go straight to the
    // drawn shapes. An icon added to the enum therefore needs either a name above or a shape in
    // paint or paintFeedIcon.
    default: return nullptr;
    }
}

// Adds the tick to whatever is already drawn, in 24-unit grid coordinates. It sets no pen or brush
// of its own, so the caller chooses them first: the icon colour for a plain or outlined tick,
// white for one on a filled disc.
void checkMark(QPainter &p) {
    QPainterPath m;
    m.moveTo(7.5, 12.2);
    m.lineTo(10.6, 15.3);
    m.lineTo(16.6, 9.0);
    p.drawPath(m);
}

} // namespace

// Draws one icon to fill the box. Width and height are scaled separately, so a box that isn't
// square stretches the drawn shapes. In a 48 by 48 box the scale is 2, and the grid centre (12,
// 12) lands 24 units in from the box's top left corner.
void LineIcons::paint(QPainter &p, LineIcon icon, const QRectF &box, const QColor &c) {
    // The name alone isn't enough: when the font's paint answers false, the shapes below are drawn
    // instead, so icons that have a glyph still need a usable drawing. This return comes before
    // save(), which keeps save and restore paired.
    if (const char *glyph = lineIconGlyph(icon); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The move must come before the scale. The other way round, the box's offset would itself be
    // multiplied by the scale and the icon would land in the wrong place.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    switch (icon) {
    case LineIcon::person:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // hence the factor 16 throughout. From 0 over 180 degrees gives the upper half of the
        // ellipse, here the shoulders.
        p.drawArc(QRectF(4.5, 13.5, 15, 12), 0, 180 * 16);
        break;
    case LineIcon::lock:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        p.drawArc(QRectF(8, 3.5, 8, 12), 0, 180 * 16);
        // The shackle's arc ends at y 9.5, the middle of its rectangle, while the body starts at
        // 10.5. These two short lines close that gap.
        p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
        break;
    case LineIcon::eye:
    case LineIcon::eyeOff: {
        setIconStroke(p, c);
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve reaches only halfway to its control point, so with controls at y 2.5
        // and 21.5 the lids peak at 7.25 and 16.75, leaving room for the iris of radius 3.
        eye.quadTo(12, 2.5, 21.5, 12);
        eye.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == LineIcon::eyeOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case LineIcon::atSign:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
        // A negative span runs clockwise: from 30 degrees below three o'clock round the bottom,
        // left and top to 30 degrees above it. That leaves a 60 degree opening on the right for
        // the tail.
        p.drawArc(QRectF(3, 3, 18, 18), -30 * 16, -300 * 16);
        p.drawLine(QPointF(15.5, 9), QPointF(15.5, 13.5));
        // Starts at the left middle of its rectangle, (15.5, 13.5), exactly where the vertical
        // stem ends, and curls under to the right.
        p.drawArc(QRectF(15.5, 10, 5.5, 7), 180 * 16, 150 * 16);
        break;
    case LineIcon::face:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // Clockwise from -20 to -160 degrees, through the bottom of the ellipse, so the mouth
        // curves as a smile.
        p.drawArc(QRectF(7.5, 8.5, 9, 8), -20 * 16, -140 * 16);
        setIconFill(p, c);
        p.drawEllipse(QPointF(9, 10), 1.2, 1.2);
        p.drawEllipse(QPointF(15, 10), 1.2, 1.2);
        break;
    case LineIcon::camera:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
        p.drawLine(QPointF(8.5, 7), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawLine(QPointF(14, 4.5), QPointF(15.5, 7));
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case LineIcon::check:
        setIconStroke(p, c, 2.4);
        checkMark(p);
        break;
    case LineIcon::checkCircle:
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // The tick is white whatever colour was asked for, since that colour already fills the
        // disc beneath it. The disc has to be drawn first.
        setIconStroke(p, Qt::white, 2.2);
        checkMark(p);
        break;
    case LineIcon::checkCircleOutline:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        checkMark(p);
        break;
    case LineIcon::cancel:
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        setIconStroke(p, Qt::white, 2.2);
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        break;
    case LineIcon::shield: {
        setIconStroke(p, c);
        QPainterPath s;
        s.moveTo(12, 2.5);
        s.lineTo(19.5, 5.5);
        s.lineTo(19.5, 11);
        s.quadTo(19.5, 18, 12, 21.5);
        s.quadTo(4.5, 18, 4.5, 11);
        s.lineTo(4.5, 5.5);
        // Closing the path draws the last edge, from (4.5, 5.5) back to the tip at (12, 2.5).
        s.closeSubpath();
        p.drawPath(s);
        checkMark(p);
        break;
    }
    case LineIcon::devices:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(2.5, 5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(6, 18.5), QPointF(13, 18.5));
        p.drawRoundedRect(QRectF(16, 9, 5.5, 10.5), 1.2, 1.2);
        break;
    case LineIcon::speed:
        setIconStroke(p, c);
        // Runs from -20 to 200 degrees over the top, leaving the dial open at the bottom. Its
        // centre is (12, 14), where the needle and hub below are placed.
        p.drawArc(QRectF(3, 5, 18, 18), -20 * 16, 220 * 16);
        p.drawLine(QPointF(12, 14), QPointF(16.5, 9));
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 14), 1.8, 1.8);
        break;
    case LineIcon::phone:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case LineIcon::scanner:
        setIconStroke(p, c);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
        p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case LineIcon::refresh: {
        setIconStroke(p, c, 2.2);
        // Covers 60 to 340 degrees, which leaves an 80 degree gap on the right and upper right for
        // the arrow head.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        setIconFill(p, c);
        QPainterPath head;
        head.moveTo(20.5, 2.5);
        head.lineTo(21, 9.5);
        head.lineTo(14.2, 8.2);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case LineIcon::computer:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(2.5, 4, 19, 12.5), 1.5, 1.5);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
        p.drawLine(QPointF(7.5, 20), QPointF(16.5, 20));
        break;
    case LineIcon::globe:
        setIconStroke(p, c, 1.8);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawEllipse(QPointF(12, 12), 4.2, 9.5);
        p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
        break;
    case LineIcon::close:
        setIconStroke(p, c, 2.2);
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case LineIcon::back:
        setIconStroke(p, c, 2.2);
        p.drawPolyline(QPolygonF({QPointF(15, 4.5), QPointF(7.5, 12), QPointF(15, 19.5)}));
        break;
    case LineIcon::error:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
        break;
    case LineIcon::qrCode:
        setIconStroke(p, c, 1.8);
        p.drawRect(QRectF(3.5, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(14, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(3.5, 14, 6.5, 6.5));
        setIconFill(p, c);
        p.drawRect(QRectF(14, 14, 2.5, 2.5));
        p.drawRect(QRectF(18, 18, 2.5, 2.5));
        p.drawRect(QRectF(18, 14, 2.5, 2.5));
        p.drawRect(QRectF(14, 18, 2.5, 2.5));
        break;
    case LineIcon::password:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(2.5, 7, 19, 10), 2.5, 2.5);
        setIconFill(p, c);
        // The dots sit at x 7.5, 12 and 16.5, evenly spaced about the middle of the field.
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(7.5 + i * 4.5, 12), 1.4, 1.4);
        break;
    case LineIcon::callMade:
    case LineIcon::callReceived: {
        // A diagonal arrow: up-right for an outgoing call, down-left for an incoming one.
        setIconStroke(p, c, 2.2);
        // Both arrows share one diagonal. Only the direction changes, and the head's middle point
        // must equal the `to` end for the two strokes to meet.
        const bool out = icon == LineIcon::callMade;
        const QPointF from = out ? QPointF(6, 18) : QPointF(18, 6), to = out ? QPointF(18, 6) : QPointF(6, 18);
        p.drawLine(from, to);
        p.drawPolyline(out ? QPolygonF({QPointF(9, 6), QPointF(18, 6), QPointF(18, 15)})
                           : QPolygonF({QPointF(6, 9), QPointF(6, 18), QPointF(15, 18)}));
        break;
    }
    case LineIcon::callMissedOutgoing:
    case LineIcon::callMissed: {
        // A V-shaped path with an arrow head: leaving (outgoing) or arriving (incoming).
        setIconStroke(p, c, 2.2);
        // The V is the same for both icons; the head's corner sits on its right end (21, 8) or its
        // left end (3, 8).
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(12, 17), QPointF(21, 8)}));
        if (icon == LineIcon::callMissedOutgoing)
            p.drawPolyline(QPolygonF({QPointF(15, 8), QPointF(21, 8), QPointF(21, 14)}));
        else
            p.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(3, 8), QPointF(9, 8)}));
        break;
    }
    case LineIcon::call: {
        setIconFill(p, c);
        QPainterPath h;
        h.moveTo(6.6, 10.8);
        h.cubicTo(8.0, 13.6, 10.4, 16.0, 13.2, 17.4);
        h.lineTo(15.4, 15.2);
        h.cubicTo(15.7, 14.9, 16.1, 14.8, 16.4, 15.0);
        h.cubicTo(17.5, 15.4, 18.7, 15.6, 20.0, 15.6);
        h.cubicTo(20.6, 15.6, 21.0, 16.0, 21.0, 16.6);
        h.lineTo(21.0, 20.0);
        h.cubicTo(21.0, 20.6, 20.6, 21.0, 20.0, 21.0);
        h.cubicTo(10.6, 21.0, 3.0, 13.4, 3.0, 4.0);
        h.cubicTo(3.0, 3.4, 3.4, 3.0, 4.0, 3.0);
        h.lineTo(7.5, 3.0);
        h.cubicTo(8.1, 3.0, 8.5, 3.4, 8.5, 4.0);
        h.cubicTo(8.5, 5.3, 8.7, 6.5, 9.1, 7.6);
        h.cubicTo(9.2, 7.9, 9.1, 8.3, 8.9, 8.6);
        h.closeSubpath();
        p.drawPath(h);
        break;
    }
    case LineIcon::videocam:
        setIconFill(p, c);
        p.drawRoundedRect(QRectF(2.5, 6, 13.5, 12), 2, 2);
        // The lens starts at x 17 while the body ends at 16, so a one-unit gap keeps the two
        // filled parts distinct.
        p.drawPolygon(QPolygonF({QPointF(17, 10.5), QPointF(21.5, 7), QPointF(21.5, 17), QPointF(17, 13.5)}));
        break;
    case LineIcon::chevronRight:
        setIconStroke(p, c, 2.2);
        p.drawPolyline(QPolygonF({QPointF(9, 5.5), QPointF(15.5, 12), QPointF(9, 18.5)}));
        break;
    case LineIcon::contactCard:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
        p.drawEllipse(QPointF(8.5, 10.5), 2.2, 2.2);
        p.drawArc(QRectF(5, 13.5, 7, 6), 0, 180 * 16);
        p.drawLine(QPointF(14, 10), QPointF(18.5, 10));
        p.drawLine(QPointF(14, 14), QPointF(18.5, 14));
        break;
    case LineIcon::image:
    case LineIcon::brokenImage:
    case LineIcon::brokenImageOutline:
        setIconStroke(p, c, 1.8);
        // The three picture icons share the pen, but only the whole picture gets a closed frame
        // and goes on to the hills and sun after this branch.
        if (icon == LineIcon::image) {
            p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        } else {
            // A frame torn along a zigzag.
            p.drawPolyline(QPolygonF({QPointF(3.5, 13), QPointF(3.5, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 10),
                                      QPointF(17, 13), QPointF(13.5, 10), QPointF(10, 13), QPointF(6.5, 10),
                                      QPointF(3.5, 13)}));
            // The lower piece repeats the tear's x positions four units further down, for example
            // (17, 13) above and (17, 17) here, so the gap between the halves stays nearly even.
            p.drawPolyline(QPolygonF({QPointF(3.5, 16.5), QPointF(3.5, 20.5), QPointF(20.5, 20.5),
                                      QPointF(20.5, 14), QPointF(17, 17), QPointF(13.5, 14), QPointF(10, 17),
                                      QPointF(6.5, 14), QPointF(3.5, 16.5)}));
            // Leaves the switch, not just the else branch, so neither broken icon gets the hills
            // and sun below.
            break;
        }
        p.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(10, 12), QPointF(13.5, 16), QPointF(16, 13.5),
                                  QPointF(19, 17.5)}));
        setIconFill(p, c);
        p.drawEllipse(QPointF(15.5, 8.5), 1.6, 1.6);
        break;
    case LineIcon::download:
        setIconStroke(p, c, 2.2);
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case LineIcon::moreHoriz:
        setIconFill(p, c);
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(5.5 + i * 6.5, 12), 2, 2);
        break;
    case LineIcon::copy:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // The sheet behind is an open line that stops short of the front sheet, at (16, 5) and (6,
        // 17), so it seems to pass underneath without anything being erased.
        p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(16, 3), QPointF(4, 3), QPointF(4, 17), QPointF(6, 17)}));
        break;
    case LineIcon::file: {
        // A sheet of paper with a folded corner.
        setIconStroke(p, c, 1.8);
        QPainterPath sheet;
        sheet.moveTo(6, 3);
        sheet.lineTo(14, 3);
        sheet.lineTo(19, 8);
        sheet.lineTo(19, 21);
        sheet.lineTo(6, 21);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        break;
    }
    // Takes icons such as heart, bell and search when the font did not draw them. The painter is
    // still moved and scaled here, so paintFeedIcon works in the same 24-unit grid.
    default: paintFeedIcon(p, icon, c); break;
    }
    // Every case must reach this line by break; a return inside the switch would leave the
    // caller's painter moved and scaled.
    p.restore();
}

// Renders the icon at `size` logical pixels for a screen of the given density. A size of 20 at
// density 1.5 gives 30 by 30 real pixels. The result is rounded and kept to at least 1, because a
// painter cannot open on an empty pixmap.
QPixmap LineIcons::pixmap(LineIcon icon, int size, const QColor &color, qreal dpr) {
    const int px = std::max(1, int(std::lround(size * dpr)));
    QPixmap pm(px, px);
    // A new pixmap's contents are undefined, so it has to be cleared before antialiased edges are
    // blended onto it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, icon, QRectF(0, 0, px, px), color);
    p.end();
    // Set only after painting, because the box above is in real pixels. With the ratio set first,
    // a painter would scale by it again: a size of 20 at density 2 would draw an 80 pixel icon
    // into a 40 pixel image.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// Both images have the same logical size, so a size of 24 holds 24 and 48 real pixels and Qt can
// choose the one that suits the screen. The colour is baked into the pixels, so a change of colour
// needs a new icon.
QIcon LineIcons::icon(LineIcon icon, int size, const QColor &color) {
    QIcon out;
    out.addPixmap(pixmap(icon, size, color, 1.0));
    out.addPixmap(pixmap(icon, size, color, 2.0));
    return out;
}

} // namespace lirune
