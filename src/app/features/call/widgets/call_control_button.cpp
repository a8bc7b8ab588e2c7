#include "features/call/widgets/call_control_button.h"

#include <QPainter>

namespace lirune {

CallControlButton::CallControlButton(int diameter, QWidget *parent) : QAbstractButton(parent), _diameter(diameter) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CallControlButton::set(CallIcon icon, const QString &label, bool highlighted, bool red) {
    _icon = icon;
    _highlighted = highlighted;
    _red = red;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize CallControlButton::sizeHint() const {
    const int labelWidth = fontMetrics().horizontalAdvance(text());
    const int pad = _glow ? kGlow : 0;
    return {qMax(_diameter + 2 * pad, labelWidth), _diameter + 2 * pad + (text().isEmpty() ? 0 : 8 + fontMetrics().height())};
}

void CallControlButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pad = _glow ? kGlow : 0;
    const QRectF disc((width() - _diameter) / 2.0, pad, _diameter, _diameter);
    QColor fill = _red                ? QColor(0xFFE53935)
                  : _highlighted      ? QColor(Qt::white)
                  : _fill.isValid()   ? _fill
                                      : QColor(255, 255, 255, 46);
    if (isDown()) fill = fill.darker(115);
    p.setPen(Qt::NoPen);
    if (_glow) {
        QRadialGradient glow(disc.center(), _diameter * 0.5 + kGlow);
        QColor c = fill;
        c.setAlpha(110);
        glow.setColorAt(_diameter * 0.5 / (_diameter * 0.5 + kGlow), c);
        c.setAlpha(0);
        glow.setColorAt(1.0, c);
        p.setBrush(glow);
        p.drawEllipse(disc.adjusted(-kGlow, -kGlow, kGlow, kGlow));
    }
    p.setBrush(fill);
    if (_rounded) p.drawRoundedRect(disc, _diameter * 0.3, _diameter * 0.3);
    else p.drawEllipse(disc);
    const QColor iconColor = _highlighted && !_red ? QColor(0xFF1C1C1E) : QColor(Qt::white);
    const double iconSize = _diameter * 0.45;
    paintCallIcon(p, _icon, QRectF(disc.center().x() - iconSize / 2, disc.center().y() - iconSize / 2, iconSize, iconSize),
                  iconColor);
    if (!text().isEmpty()) {
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(QRectF(0, disc.bottom() + 6 + pad, width(), fontMetrics().height() + 2), Qt::AlignHCenter | Qt::AlignTop, text());
    }
}

} // namespace lirune
