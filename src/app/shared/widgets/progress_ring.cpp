#include "shared/widgets/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPointer>

namespace lirune {

ProgressRing::ProgressRing(int diameter, QColor color, double lineWidth, QWidget *parent)
    : QWidget(parent), _color(color), _lineWidth(lineWidth) {
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProgressRing::setColor(const QColor &color) {
    _color = color;
    update();
}

void ProgressRing::paint(QPainter &p, const QRectF &box, const QColor &color, double lineWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qint64 ms = scheduler().nowMs();
    const int start = int((ms % 1000) * 360 / 1000);
    const int span = 90 + int(std::abs(((ms / 4) % 360) - 180));
    const double inset = lineWidth / 2 + 0.5;
    p.drawArc(box.adjusted(inset, inset, -inset, -inset), -start * 16, span * 16);
    p.restore();
}

void ProgressRing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, QRectF(rect()), _color.isValid() ? _color : QColor::fromRgba(theme::kAccent), _lineWidth);
}

void ProgressRing::showEvent(QShowEvent *) {
    QPointer<ProgressRing> self(this);
    _timer = scheduler().periodic(33, [self] {
        if (self) self->update();
    });
}

void ProgressRing::hideEvent(QHideEvent *) { _timer.cancel(); }

} // namespace lirune
