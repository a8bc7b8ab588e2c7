/*
 * Shows or clears a wrapped message and animates the widget's fixed height between one reserved
 * line and the full text. setMessage() starts the animation, whose ticks call applyHeight(); that
 * takes the height from sizeHint() and places the label. A width change runs the same path, since
 * the wrapping depends on the width.
 */
#include "features/auth/widgets/error_line.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QLabel>

namespace lirune {

ErrorLine::ErrorLine(QWidget *parent) : QWidget(parent), _label(new QLabel(this)) {
    setObjectName(QStringLiteral("errorLine"));
    _label->setObjectName(QStringLiteral("errorText"));
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _label->setAlignment(Qt::AlignCenter);
    _label->setFont(theme::appFont(14));
    applyColor();
    _height.setDuration(kAnimationMs);
    _height.setCurves(ui::curves::easeOut);
    _height.onTick([this] { applyHeight(); });
    _height.onFinished([this](bool) { applyHeight(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyHeight();
}

QString ErrorLine::text() const { return _message.value_or(QString()); }

void ErrorLine::setMessage(const std::optional<QString> &message) {
    const bool wasShown = _message.has_value();
    _message = message;
    if (message) {
        _label->setText(*message);
        // A message that replaces a shown one does not run the animation again; the height is only
        // fitted to the new text.
        if (!wasShown) _height.forward();
        else applyHeight();
    } else if (wasShown) {
        _label->clear();
        _height.reverse();
    }
}

int ErrorLine::reservedHeight() const { return QFontMetrics(_label->font()).height() + 12; }

int ErrorLine::fullHeight() const {
    if (_label->text().isEmpty()) return reservedHeight();
    const int w = std::max(1, width());
    return std::max(reservedHeight(), _label->heightForWidth(w) + 12);
}

// A reserved height of 30, a full height of 64 and a curve value of 0.5 give 30 + int(34 * 0.5) =
// 47.
QSize ErrorLine::sizeHint() const {
    const int reserved = reservedHeight();
    return {0, reserved + int((fullHeight() - reserved) * _height.curved())};
}

// The label gets its full height at once and the widget clips it while it grows, so the text does
// not shift during the animation.
void ErrorLine::applyHeight() {
    setFixedHeight(sizeHint().height());
    _label->setGeometry(0, 6, width(), std::max(0, fullHeight() - 12));
}

void ErrorLine::resizeEvent(QResizeEvent *) { applyHeight(); }

void ErrorLine::applyColor() {
    _label->setStyleSheet(QStringLiteral("color:%1;background:transparent;")
                              .arg(theme::AppTheme::active().colors.error.name(QColor::HexArgb)));
}

void ErrorLine::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

} // namespace lirune
