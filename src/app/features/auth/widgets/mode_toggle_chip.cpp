/*
 * Paints a pill-shaped button whose fixed size setContent() takes from sizeHint(); paintEvent()
 * repeats the font and offsets measured there, so the two must change together.
 */
#include "features/auth/widgets/mode_toggle_chip.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QPainter>

namespace lirune {
namespace {
QFont chipFont() { return theme::appFont(13, QFont::Medium); }
}

ModeToggleChip::ModeToggleChip(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("modeToggle"));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab only, so a click on the chip does not take it from a field being typed
    // in.
    setFocusPolicy(Qt::TabFocus);
}

void ModeToggleChip::setContent(LineIcon icon, const QString &text) {
    _icon = icon;
    setText(text);
    setAccessibleName(text);
    setFixedSize(sizeHint());
    update();
}

// A text 60.7 wide gives int(106.7) = 106. paintEvent() starts the text at 34 = 12 + 16 + 6 and
// leaves it 106 - 44 = 62, so the truncation does not cut it.
QSize ModeToggleChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    return {int(12 + 16 + 6 + fm.horizontalAdvance(text()) + 12), 30};
}

void ModeToggleChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(theme::kAccent);
    if (isDown()) fill = fill.darker(110);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), height() / 2.0 - 2, height() / 2.0 - 2);
    }
    LineIcons::paint(p, _icon, QRectF(12, (height() - 16) / 2.0, 16, 16), Qt::white);
    p.setPen(Qt::white);
    p.setFont(chipFont());
    p.drawText(QRectF(34, 0, width() - 34 - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace lirune
