/*
 * Draws a round floating button that grows into view with an overshooting curve and disappears
 * without one. setShown starts an animator from 0, its ticks ask for repaints, and paintEvent
 * turns the animator's value into a scale around the centre. The widget keeps a fixed size, so the
 * animation changes only the painting.
 */
#include "features/chat/widgets/scroll_to_bottom_button.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace lirune {

ScrollToBottomButton::ScrollToBottomButton(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("scrollToBottomButton"));
    setFixedSize(kSize + 2 * kShadow, kSize + 2 * kShadow);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    _scale.setDuration(200);
    _scale.setCurves(ui::curves::easeOutBack);
    QPointer<ScrollToBottomButton> self(this);
    _scale.onTick([self] {
        if (self) self->update();
    });
    hide();
}

void ScrollToBottomButton::setDark(bool dark) {
    _dark = dark;
    update();
}

// A call that repeats the current state returns early, so the scale-in does not start over while
// the button is up.
void ScrollToBottomButton::setShown(bool shown) {
    if (shown == isVisible()) return;
    if (shown) {
        show();
        raise();
        _scale.forward(0);
    } else {
        _scale.stop();
        _scale.setValue(0);
        hide();
    }
}

QRect ScrollToBottomButton::opaqueRect() const {
    if (_scale.isRunning()) return {};
    // The square inscribed in the circle, a pixel in from its antialiased edge.
    const int half = int(kSize / 2 / std::sqrt(2.0)) - 1;
    // With kSize 40, int(20 / 1.414) - 1 = 13, so the 52 px widget gives the rectangle (13, 13,
    // 26, 26).
    return QRect(width() / 2 - half, height() / 2 - half, 2 * half, 2 * half);
}

void ScrollToBottomButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An animator resting on 0 paints at full size; the clamp keeps a negative curve value from
    // mirroring the drawing.
    const double s = std::max(0.0, _scale.isRunning() || _scale.value() > 0 ? _scale.curved() : 1.0);
    const QPointF c(width() / 2.0, height() / 2.0);
    p.translate(c);
    p.scale(s, s);
    const double r = kSize / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawEllipse(QPointF(0, 1.5), r + 1, r + 1);
    p.setBrush(_dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    p.drawEllipse(QPointF(0, 0), r, r);
    QPainterPath arrow;
    arrow.moveTo(-6, -3);
    arrow.lineTo(0, 3);
    arrow.lineTo(6, -3);
    p.setPen(QPen(QColor::fromRgba(theme::kAccent), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
}

} // namespace lirune
