/*
 * Paints a short-lived confirmation pill whose position and opacity both follow one animator. The
 * constructor starts the slide in and a stay timer; the timer reverses the animator, and the end
 * of that reverse run calls the dismiss callback. Painting and shownText share textWidth, so the
 * pill is sized for the same text that is drawn in it.
 */
#include "features/chat/widgets/message_menu/top_toast.h"

#include "core/theme/app_fonts.h"
#include "core/ui/animation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace lirune {

TopToast::TopToast(QString message, bool dark, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), _message(std::move(message)), _dark(dark), _onDismiss(std::move(onDismiss)),
      _controller(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("topToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _controller->setDuration(kSlideMs);
    _controller->onTick([this] { update(); });
    // The slide in also ends here, with `forward` true; only the end of the way back may dismiss
    // the toast.
    _controller->onFinished([this](bool forward) {
        if (!forward && _onDismiss) _onDismiss();
    });
    _controller->forward(0);
    QPointer<TopToast> self(this);
    // The stay counts from construction and so includes the slide in: about 1700 ms at rest, then
    // the way back starts at 2000 ms and ends near 2300 ms.
    _stay = scheduler().singleShot(kStayMs, [self] {
        if (self) self->_controller->reverse();
    });
}

// The animator's callbacks capture a bare `this`, so it is stopped before the members go away.
TopToast::~TopToast() {
    _stay.cancel();
    _controller->stop();
}

double TopToast::slideValue() const { return _controller->value(); }

void TopToast::paintEvent(QPaintEvent *) {
    const double t = _controller->value();
    // The pill's top is 60 + 50 * slide: 10 px at the start, while still transparent, and 60 px at
    // rest.
    const double slide = -1.0 + ui::curves::easeOutCubic(t); // -1 .. 0
    const double fade = ui::curves::easeOut(t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade);
    const QFont font = theme::appFont(15, QFont::Medium);
    p.setFont(font);
    const int textWidth = this->textWidth();
    // Left padding, check, gap, text and right padding: a 100 px text gives a 168 px pill.
    const int pillWidth = 16 + 22 + 10 + textWidth + 20;
    const QRectF pill((width() - pillWidth) / 2.0, 60 + 50 * slide, pillWidth, 44);
    p.setPen(Qt::NoPen);
    // Three faint, growing outlines shifted 2 px down make the shadow; where they overlap, near
    // the pill, it is darker.
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 12));
        p.drawRoundedRect(pill.adjusted(-i, -i + 2, i, i + 2), 22 + i, 22 + i);
    }
    p.setBrush(_dark ? QColor(44, 44, 46, 245) : QColor(255, 255, 255, 245));
    p.drawRoundedRect(pill, 22, 22);
    const QRectF check(pill.left() + 16, pill.center().y() - 11, 22, 22);
    p.setBrush(QColor(0x34, 0xC7, 0x59));
    p.drawEllipse(check);
    QPen pen(Qt::white, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({check.topLeft() + QPointF(6, 11.5), check.topLeft() + QPointF(9.5, 15),
                              check.topLeft() + QPointF(16, 8)}));
    p.setPen(_dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
    p.drawText(QRectF(check.right() + 10, pill.top(), textWidth, pill.height()), Qt::AlignVCenter | Qt::AlignLeft,
               shownText());
}

int TopToast::textWidth() const {
    // Measured with fractions and rounded up: a width rounded down cuts the
    // last character of a text that fits.
    const QFontMetricsF fm(theme::appFont(15, QFont::Medium));
    const int whole = int(std::ceil(fm.horizontalAdvance(_message))) + 1;
    // At a toast width of 400 the text gets at most 288 px, so the pill is at most 356 px and
    // keeps 22 px on each side. The outer max guards against a negative width in a very narrow
    // toast.
    return std::max(0, std::min(whole, width() - 32 - 80));
}

QString TopToast::shownText() const {
    return QFontMetricsF(theme::appFont(15, QFont::Medium)).elidedText(_message, Qt::ElideRight, textWidth());
}

} // namespace lirune
