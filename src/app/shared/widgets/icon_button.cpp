/*
 * Draws a fixed-size icon button from stored settings. The setters only record a value and ask for
 * a repaint; colours are looked up in paintEvent, so a repaint after a theme change uses the new
 * theme.
 */
#include "shared/widgets/icon_button.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace lirune {

IconButton::IconButton(LineIcon icon, QWidget *parent) : QAbstractButton(parent), _icon(icon) {
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setLineIcon(LineIcon icon) {
    _icon = icon;
    update();
}

void IconButton::setIconColor(const QColor &color) {
    _color = color;
    update();
}

void IconButton::setIconSize(int pixels) {
    _iconSize = pixels;
    update();
}

void IconButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::AppTheme::isDark() ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 14));
        p.drawEllipse(QRectF(4, 4, 40, 40));
    }
    QColor c = _color.isValid() ? _color : theme::AppTheme::active().appBar.iconColor;
    // Disabled grey wins even over a colour set by the caller.
    if (!isEnabled()) c = QColor::fromRgba(theme::kGrey);
    // Centres the icon: 24 px leaves 12 on each side, and dividing by 2.0 keeps the half pixel of
    // odd sizes.
    const double inset = (48 - _iconSize) / 2.0;
    LineIcons::paint(p, _icon, QRectF(inset, inset, _iconSize, _iconSize), c);
}

} // namespace lirune
