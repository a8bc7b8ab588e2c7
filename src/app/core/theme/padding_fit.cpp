/*
 * Switches text fields and push buttons between normal and compact padding as their size, font or
 * visibility changes. One shared event filter receives these events and passes the control to
 * update, which compares needsCompact with the mark the control carries. Only a difference changes
 * the mark and polishes the control again.
 */
#include "core/theme/padding_fit.h"

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace lirune::theme {

// Owned by the application object, so the first call has to come after QApplication is created.
PaddingFit *PaddingFit::instance() {
    static PaddingFit *fit = new PaddingFit(qApp);
    return fit;
}

void PaddingFit::watch(QWidget *widget) {
    if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QPushButton *>(widget)) return;
    widget->installEventFilter(instance()); // installing twice keeps one filter
}

// Measures against the active theme's normal padding. With 12 px above and below, a field whose
// font is 20 px high needs 20 + 2 * 12 = 44 px, so at 40 px it is compact. A button is also tested
// for width; one without text is never compact.
bool PaddingFit::needsCompact(const QWidget *widget) {
    const ThemeData &theme = AppTheme::active();
    const QFontMetrics fm = widget->fontMetrics();
    const int height = std::min(widget->height(), widget->maximumHeight());
    const int width = std::min(widget->width(), widget->maximumWidth());
    if (qobject_cast<const QLineEdit *>(widget)) return height < fm.height() + 2 * theme.input.verticalPadding;
    const auto *button = qobject_cast<const QPushButton *>(widget);
    if (!button || button->text().isEmpty()) return false;
    const bool flat = button->isFlat();
    const int vertical = flat ? theme.textButton.verticalPadding : theme.filledButton.verticalPadding;
    const int horizontal = flat ? theme.textButton.horizontalPadding : theme.filledButton.horizontalPadding;
    return height < fm.height() + 2 * vertical || width < fm.horizontalAdvance(button->text()) + 2 * horizontal;
}

bool PaddingFit::isCompact(const QWidget *widget) {
    return widget->property(kProperty).toString() == QLatin1String(kCompact);
}

void PaddingFit::update(QWidget *widget) {
    // Polishing again sends font changes of its own: they are not the page's.
    static bool polishing = false;
    // Sizes count once the control is on screen, placed by its layout.
    if (polishing || !widget->isVisible()) return;
    const bool compact = needsCompact(widget);
    // Stops here when the mark already fits, so repeated resizes cost no polishing.
    if (compact == isCompact(widget)) return;
    widget->setProperty(kProperty, compact ? QString::fromLatin1(kCompact) : QString());
    // The style sheet reads the mark when the control is polished again.
    polishing = true;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    polishing = false;
    widget->update();
}

bool PaddingFit::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::Show:
        if (watched->isWidgetType()) update(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    // The event is only observed; the control still has to handle it.
    return false;
}

} // namespace lirune::theme
