/*
 * Paints a wallet icon into any box, from the icon font where possible and otherwise from strokes.
 * walletGlyph() maps the icon to a glyph name, and paintWalletIcon() draws the strokes only if
 * there is no name or the font reports that it didn't paint.
 */
#include "features/wallet/widgets/wallet_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/icon_pen.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {

// The font's glyph for an icon.
const char *walletGlyph(WalletIcon icon) {
    switch (icon) {
    case WalletIcon::backspace: return "backspace";
    case WalletIcon::lockOpen: return "lock_open";
    case WalletIcon::gift: return "card_giftcard";
    case WalletIcon::yuan: return "currency_yuan";
    case WalletIcon::clock: return "schedule";
    case WalletIcon::arrowOut: return "north_east";
    case WalletIcon::arrowIn: return "south_west";
    // A null name skips the font and leads straight to the drawn strokes.
    default: return nullptr;
    }
}

} // namespace

void paintWalletIcon(QPainter &p, WalletIcon icon, const QRectF &box, const QColor &c) {
    if (const char *glyph = walletGlyph(icon); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24 by 24 grid onto the box, so (12, 12) lands in its centre. A box 14 wide scales
    // by about 0.58, and a box that isn't square stretches the icon. The stroke is scaled as well.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    setIconStroke(p, c);
    switch (icon) {
    case WalletIcon::backspace: {
        QPainterPath outline;
        outline.moveTo(8, 5.5);
        outline.lineTo(20.5, 5.5);
        outline.lineTo(20.5, 18.5);
        outline.lineTo(8, 18.5);
        outline.lineTo(2.5, 12);
        outline.closeSubpath();
        p.drawPath(outline);
        p.drawLine(QPointF(11, 9.5), QPointF(16, 14.5));
        p.drawLine(QPointF(16, 9.5), QPointF(11, 14.5));
        break;
    }
    case WalletIcon::lockOpen:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // shackle runs from 30 to 180 degrees and ends at (8, 9.5), where the short line joins it
        // to the body; the right end hangs free.
        p.drawArc(QRectF(8, 3.5, 8, 12), 30 * 16, 150 * 16);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
        // The keyhole is filled, not stroked; the restore at the end gives the caller back its own
        // pen and brush.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
        break;
    case WalletIcon::gift:
        p.drawRect(QRectF(4, 10, 16, 10));
        p.drawRect(QRectF(3, 7, 18, 3));
        p.drawLine(QPointF(12, 7), QPointF(12, 20));
        p.drawEllipse(QRectF(8, 3, 4, 4));
        p.drawEllipse(QRectF(12, 3, 4, 4));
        break;
    case WalletIcon::yuan:
        p.drawPolyline(QPolygonF({QPointF(6.5, 4), QPointF(12, 11.5), QPointF(17.5, 4)}));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 20.5));
        p.drawLine(QPointF(7.5, 12.5), QPointF(16.5, 12.5));
        p.drawLine(QPointF(7.5, 16), QPointF(16.5, 16));
        break;
    case WalletIcon::clock:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case WalletIcon::arrowOut:
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(18, 6), QPointF(18, 15)}));
        break;
    // The same shaft as arrowOut with the head at the other end, at the lower left.
    case WalletIcon::arrowIn:
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 18), QPointF(15, 18)}));
        break;
    }
    p.restore();
}

} // namespace lirune
