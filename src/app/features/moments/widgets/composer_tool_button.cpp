/*
 * Draws a toolbar button as a glyph over a caption and relies on QAbstractButton for press
 * tracking and the click signal. The setters store state and ask for a repaint; only a new label
 * can also change the size, so it alone renews the geometry.
 */
#include "features/moments/widgets/composer_tool_button.h"

#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_palette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {

ComposerToolButton::ComposerToolButton(LineIcon icon, QString label, bool isDark, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _label(std::move(label)), _isDark(isDark) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_label);
}

void ComposerToolButton::setIcon(LineIcon icon) {
    _icon = icon;
    update();
}
void ComposerToolButton::setLabel(const QString &label) {
    if (label == _label) return;
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QFont ComposerToolButton::captionFont() { return theme::appFont(10); }

QSize ComposerToolButton::sizeHint() const {
    constexpr int kPadding = 4; // either side of the caption
    // A 30 px caption needs 38 and stays at 48; a 60 px one widens the button to 68.
    return {std::max(48, QFontMetrics(captionFont()).horizontalAdvance(_label) + 2 * kPadding), 48};
}

// Sets only this class's own flag; QWidget's enabled state stays as it is.
void ComposerToolButton::setDisabledLook(bool disabled) {
    _disabled = disabled;
    update();
}
void ComposerToolButton::setActive(bool active) {
    _active = active;
    update();
}

void ComposerToolButton::mouseReleaseEvent(QMouseEvent *event) {
    if (_disabled) {
        // The base class has already marked the button as down on the press. Since its release
        // handler, which would emit clicked, is skipped here, the mark must be cleared by hand.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void ComposerToolButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MomentPalette pal = MomentPalette::of(_isDark);
    QColor color = _active ? pal.accent : pal.secondary;
    if (_disabled) {
        color = QColor(0x9E, 0x9E, 0x9E);
        p.setOpacity(0.5);
    }
    LineIcons::paint(p, _icon, QRectF((width() - 22) / 2.0, 4, 22, 22), color);
    p.setFont(captionFont());
    p.setPen(color);
    p.drawText(QRect(0, 28, width(), 16), Qt::AlignHCenter | Qt::AlignTop, _label);
}

} // namespace lirune
