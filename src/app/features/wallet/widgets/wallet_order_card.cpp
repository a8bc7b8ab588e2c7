/*
 * Paints one order as a card that can be dragged to the left to dismiss it. The mouse handlers
 * turn a drag into a horizontal offset that is zero or negative, and paintEvent() draws the face
 * shifted by it over a red delete band. Letting go either reports the order's id through onDismiss
 * or puts the face back.
 */
#include "features/wallet/widgets/wallet_order_card.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/line_icons.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {

WalletOrderCard::WalletOrderCard(WalletOrders::Card card, QWidget *parent) : QWidget(parent), _card(std::move(card)) {
    // Reads the id from the member, since the parameter has been moved from by now.
    setObjectName(QStringLiteral("order_") + _card.id);
    setFixedHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WalletOrderCard::mousePressEvent(QMouseEvent *event) {
    // Stores the press relative to the current offset, so a face that is already shifted doesn't
    // jump. With an offset of -40, a press at 200 stores 240, and a move to 190 gives -50.
    if (event->button() == Qt::LeftButton) _pressX = qRound(event->position().x()) - _offset;
}

void WalletOrderCard::mouseMoveEvent(QMouseEvent *event) {
    if (!_pressX) return;
    // The cap at 0 rules out a shift to the right: after a press at 200 on a resting card, 150
    // gives -50 and 230 gives 0.
    _offset = std::min(0, qRound(event->position().x()) - *_pressX);
    update();
}

void WalletOrderCard::mouseReleaseEvent(QMouseEvent *) {
    if (!_pressX) return;
    _pressX.reset();
    // The drag must pass the fraction, not just reach it. The offset is then kept, so the face
    // stays aside while the owner handles the dismissal.
    if (-_offset > width() * kDismissFraction) {
        if (onDismiss) onDismiss(_card.id);
        return;
    }
    _offset = 0;
    update();
}

void WalletOrderCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QRectF whole(rect());
    if (_offset < 0) {
        QLinearGradient band(whole.topLeft(), whole.topRight());
        band.setColorAt(0, QColor(0xFFFF6B6B));
        band.setColorAt(1, QColor(0xFFE53935));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawRoundedRect(whole, 14, 14);
        // Icon and word are placed from the widget's right edge, not from the face, so they stand
        // still while the face slides off them.
        const QRectF icon(width() - 84, height() / 2.0 - 11, 22, 22);
        LineIcons::paint(p, LineIcon::deleteOutline, icon, Qt::white);
        p.setPen(Qt::white);
        p.setFont(theme::appFont(14, QFont::Medium));
        p.drawText(QRectF(width() - 58, 0, 50, height()), Qt::AlignVCenter | Qt::AlignLeft, i18n::currentTexts().get(u"delete"));
    }
    // Everything below is placed relative to this rectangle and so moves with the drag; what
    // passes the left edge is clipped by the widget.
    const QRectF face = whole.translated(_offset, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(0xFF1C1C1E) : QColor(Qt::white));
    p.drawRoundedRect(face, 14, 14);

    QColor tint = _card.color;
    tint.setAlphaF(0.12);
    // A margin of 14 above and below the 44 px tile adds up to the fixed height of 72.
    const QRectF tile(face.left() + 14, face.top() + 14, 44, 44);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 10, 10);
    const QRectF glyph = tile.adjusted(11, 11, -11, -11);
    switch (_card.icon) {
    case WalletOrders::Icon::clock: paintWalletIcon(p, WalletIcon::clock, glyph, _card.color); break;
    case WalletOrders::Icon::check: LineIcons::paint(p, LineIcon::checkCircle, glyph, _card.color); break;
    case WalletOrders::Icon::cross: LineIcons::paint(p, LineIcon::cancel, glyph, _card.color); break;
    }

    const QFont chipFont = theme::appFont(12, QFont::Medium);
    // The chip is measured before the texts, because they get only the width it leaves; the 20 is
    // 10 px of padding on each side.
    const int chipW = QFontMetrics(chipFont).horizontalAdvance(_card.chip) + 20;
    const QRectF chip(face.right() - 14 - chipW, face.center().y() - 12, chipW, 24);
    p.setBrush(tint);
    p.drawRoundedRect(chip, 12, 12);
    p.setPen(_card.color);
    p.setFont(chipFont);
    p.drawText(chip, Qt::AlignCenter, _card.chip);

    const double textLeft = tile.right() + 12;
    // On a resting card 360 wide with a chip of 60, the chip starts at 286 and the text at 70,
    // which leaves 206 for title and line.
    const double textW = chip.left() - 10 - textLeft;
    const QFont titleFont = theme::appFont(15, QFont::DemiBold);
    const QFont lineFont = theme::appFont(13);
    p.setFont(titleFont);
    p.setPen(dark ? QColor(Qt::white) : QColor(0xFF1D1D1F));
    p.drawText(QRectF(textLeft, face.top() + 14, textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(_card.title, Qt::ElideRight, int(textW)));
    p.setFont(lineFont);
    p.setPen(QColor::fromRgba(theme::kGrey));
    QString line = _card.line;
    // The line is drawn and elided as a single row, so line breaks in it become spaces first.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(QRectF(textLeft, face.top() + 38, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(lineFont).elidedText(line, Qt::ElideRight, int(textW)));
}

} // namespace lirune
