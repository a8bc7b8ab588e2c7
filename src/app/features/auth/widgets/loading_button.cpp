/*
 * Draws a push button that trades its label for a turning arc while loading. setLoading() switches
 * the enabled state, the text and the style property together, then lets updateSpinner() start or
 * stop a timer whose ticks only ask for a repaint. The arc's angle comes from the clock in
 * paintEvent(), so no progress is stored. Showing and hiding the button also start and stop the
 * timer.
 */
#include "features/auth/widgets/loading_button.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace lirune {

LoadingButton::LoadingButton(const QString &text, QWidget *parent) : QPushButton(parent), _label(text) {
    setText(text);
    setMinimumHeight(50);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::appFont(17, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoDefault(false);
    // Keeps the accent colour while it waits: a disabled grey would hide the ring.
    setStyleSheet(QStringLiteral("QPushButton[loading=\"true\"]:disabled{background:%1;}")
                      .arg(QColor::fromRgba(theme::kAccent).name()));
}

// While loading, the new text is only stored; setLoading(false) puts it on the button.
void LoadingButton::setLabel(const QString &text) {
    _label = text;
    if (!_loading) setText(text);
}

void LoadingButton::setLoading(bool loading) {
    if (_loading == loading) return;
    _loading = loading;
    setEnabled(!loading);
    setText(loading ? QString() : _label);
    setProperty("loading", loading);
    // A changed dynamic property does not make Qt evaluate the style sheet again; repolishing lets
    // the loading rule apply or lapse.
    style()->unpolish(this);
    style()->polish(this);
    updateSpinner();
    update();
}

void LoadingButton::updateSpinner() {
    // The ring turns only while it is on screen.
    if (_loading && isVisible()) {
        if (_spin.isActive()) return;
        QPointer<LoadingButton> self(this);
        _spin = scheduler().periodic(33, [self] {
            if (self) self->update();
        });
    } else {
        _spin.cancel();
    }
}

void LoadingButton::showEvent(QShowEvent *e) {
    QPushButton::showEvent(e);
    updateSpinner();
}

void LoadingButton::hideEvent(QHideEvent *e) {
    QPushButton::hideEvent(e);
    _spin.cancel();
}

void LoadingButton::paintEvent(QPaintEvent *) {
    QStylePainter sp(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool keyboardFocus =
        option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
    // keyboardFocus has to be read before this flag is cleared, and the flag cleared before the
    // style draws.
    option.state &= ~QStyle::State_HasFocus;
    sp.drawControl(QStyle::CE_PushButton, option);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (keyboardFocus) {
        const double radius = theme::AppTheme::active().filledButton.radius;
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    }
    if (!_loading) return;
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double d = 20;
    const QRectF ring(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
    // One turn a second: 250 ms into a second gives 90 degrees. drawArc() counts sixteenths of a
    // degree counterclockwise, so the minus sign makes the ring turn clockwise.
    const int start = int((scheduler().nowMs() % 1000) * 360 / 1000);
    p.drawArc(ring, -start * 16, 270 * 16);
}

} // namespace lirune
