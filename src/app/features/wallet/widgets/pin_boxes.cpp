#include "features/wallet/widgets/pin_boxes.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <algorithm>

namespace lirune {

namespace {
constexpr int kPinBox = 44;
constexpr int kPinGap = 10;
} // namespace

PinBoxes::PinBoxes(Highlight highlight, QWidget *parent) : QWidget(parent), _highlight(highlight) {
    setObjectName(QStringLiteral("pinBoxes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kPinBox + 4);
}

QSize PinBoxes::sizeHint() const { return QSize(kLength * kPinBox + (kLength - 1) * kPinGap + 24, kPinBox + 4); }

void PinBoxes::setFilled(int count) {
    _filled = std::clamp(count, 0, kLength);
    update();
}

void PinBoxes::setError(bool error) {
    _error = error;
    update();
}

void PinBoxes::setOffset(double dx) {
    _offset = dx;
    update();
}

void PinBoxes::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const int rowWidth = kLength * kPinBox + (kLength - 1) * kPinGap;
    const double x0 = (width() - rowWidth) / 2.0 + _offset;
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QColor plain = dark ? QColor(0xFF48484A) : QColor(0xFFD1D1D6);
    for (int i = 0; i < kLength; ++i) {
        const QRectF box(x0 + i * (kPinBox + kPinGap), 2, kPinBox, kPinBox);
        const bool lit = _highlight == Highlight::next ? i == _filled : i < _filled;
        QColor border = lit ? accent : plain;
        if (_error) border = QColor(0xFFE53935);
        QColor face = dark ? QColor(0xFF1C1C1E) : QColor(Qt::white);
        if (lit && !_error) face = dark ? QColor(0xFF1E3A5F) : QColor(0xFFEAF4FF);
        p.setPen(QPen(border, lit || _error ? 2.0 : 1.0));
        p.setBrush(face);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
        if (i < _filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? QColor(Qt::white) : QColor(Qt::black));
            p.drawEllipse(box.center(), 6, 6);
        }
    }
}

} // namespace lirune
