#include "core/theme/app_theme.h"

#include "core/theme/app_fonts.h"
#include "core/theme/theme_style.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace lirune::theme {
namespace {

TextStyle style(double size, int weight, double spacing, double height, QColor color) {
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    s.lineHeight = height;
    s.color = color;
    return s;
}

ThemeData build(Brightness b) {
    const bool dark = b == Brightness::dark;
    const QColor accent = QColor::fromRgba(kAccent);
    const QColor white(Qt::white), black(Qt::black);
    const QColor fg = dark ? white : black;
    ThemeData t;
    t.brightness = b;

    ColorScheme &c = t.colors;
    c.brightness = b;
    c.primary = c.secondary = accent;
    c.onPrimary = c.onSecondary = c.onError = white;
    c.primaryContainer = c.secondaryContainer = QColor::fromRgba(dark ? 0xFF1478D6 : 0xFF5CB4FE);
    c.error = QColor::fromRgba(0xFFE53935);
    c.surface = QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF7F7F7);
    c.onSurface = fg;
    c.background = dark ? QColor::fromRgba(0xFF121212) : white;
    c.onBackground = fg;
    t.pageBackground = dark ? black : QColor::fromRgba(0xFFF7F7F7);

    t.text = {};
    t.appBar.background = dark ? black : QColor::fromRgba(0xFFF7F7F7);
    t.appBar.foreground = fg;
    t.appBar.iconColor = accent;
    t.appBar.title = style(20, QFont::Bold, -0.3, 1.3, fg);

    t.bottomNavigation.background = QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF7F7F7);
    t.bottomNavigation.selected = accent;
    t.bottomNavigation.unselected = QColor::fromRgba(kGrey);
    t.bottomNavigation.selectedLabel = style(12, QFont::Medium, 0, 1.3, accent);
    t.bottomNavigation.unselectedLabel = style(12, QFont::Normal, 0, 1.3, QColor::fromRgba(kGrey));

    t.divider.color = QColor::fromRgba(dark ? 0xFF2A2A2A : 0xFFE5E5E5);
    t.card.color = QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF7F7F7);
    t.input.fill = QColor::fromRgba(dark ? 0xFF1A1A1A : 0xFFF0F0F0);
    t.input.hint = style(17, QFont::Normal, -0.2, 1.4, QColor::fromRgba(kGrey));
    t.filledButton.background = accent;
    t.filledButton.foreground = white;
    t.filledButton.text = style(17, QFont::DemiBold, -0.2, 1.2, white);
    t.textButton.foreground = accent;
    t.textButton.text = style(15, QFont::Medium, -0.1, 1.2, accent);
    t.floatingActionButton.background = accent;
    t.floatingActionButton.foreground = white;
    t.dialog.background = QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF7F7F7);
    t.bottomSheet.background = QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF7F7F7);
    t.snackBar.background = QColor::fromRgba(0xFF0D0D0D);
    t.snackBar.text = style(16, QFont::Normal, -0.1, 1.4, white);
    return t;
}

ThemeData &activeSlot() {
    static ThemeData active = AppTheme::light();
    return active;
}

QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QFont TextStyle::font() const { return appFont(size, weight, letterSpacing); }

TextTheme AppTheme::textTheme(const QColor &color) {
    const QColor grey = QColor::fromRgba(kGrey);
    TextTheme t;
    t.displayLarge = t.headlineLarge = style(34, QFont::Bold, -0.5, 1.2, color);
    t.displayMedium = t.headlineMedium = style(22, QFont::Bold, -0.3, 1.3, color);
    t.displaySmall = t.headlineSmall = t.titleLarge = style(17, QFont::DemiBold, -0.2, 1.3, color);
    t.titleMedium = style(17, QFont::Medium, -0.2, 1.4, color);
    t.titleSmall = style(16, QFont::Medium, -0.1, 1.4, color);
    t.bodyLarge = style(17, QFont::Normal, -0.2, 1.4, color);
    t.bodyMedium = style(16, QFont::Normal, -0.1, 1.4, color);
    t.bodySmall = style(14, QFont::Normal, 0, 1.4, grey);
    t.labelLarge = style(17, QFont::DemiBold, -0.2, 1.2, color);
    t.labelMedium = style(15, QFont::Medium, -0.1, 1.2, color);
    t.labelSmall = style(13, QFont::Normal, 0, 1.3, grey);
    return t;
}

ThemeData AppTheme::light() {
    ThemeData t = build(Brightness::light);
    t.text = textTheme(Qt::black);
    return t;
}

ThemeData AppTheme::dark() {
    ThemeData t = build(Brightness::dark);
    t.text = textTheme(Qt::white);
    return t;
}

const ThemeData &AppTheme::active() { return activeSlot(); }

void AppTheme::setActive(const ThemeData &theme) { activeSlot() = theme; }

QPalette AppTheme::palette(const ThemeData &t) {
    QPalette p;
    const QColor fg = t.colors.onSurface;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, fg);
    p.setColor(QPalette::Base, t.colors.background);
    p.setColor(QPalette::AlternateBase, t.colors.surface);
    p.setColor(QPalette::Text, fg);
    p.setColor(QPalette::Button, t.colors.surface);
    p.setColor(QPalette::ButtonText, fg);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, t.colors.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, t.colors.primary);
    p.setColor(QPalette::LinkVisited, t.colors.primary);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(kGrey));
    p.setColor(QPalette::ToolTipBase, t.snackBar.background);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Mid, t.divider.color);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(kGrey));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(kGrey));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(kGrey));
    return p;
}

QString AppTheme::styleSheet(const ThemeData &t) {
    // Only the standard controls; custom-painted views read the theme directly.
    return QStringLiteral(
               "QPushButton{background:%1;color:%2;border:none;border-radius:%3px;padding:%4px %5px;"
               "font-size:17px;font-weight:600;}"
               "QPushButton:disabled{background:%10;color:%11;}"
               "QPushButton[flat=\"true\"]{background:transparent;color:%6;border-radius:8px;padding:8px 16px;"
               "font-size:15px;font-weight:500;}"
               "QLineEdit,QPlainTextEdit,QTextEdit{background:%7;border:none;border-radius:%8px;padding:12px 16px;"
               "font-size:17px;color:%9;selection-background-color:%6;}"
               // Controls smaller than their padding allows keep their text whole (PaddingFit).
               "QLineEdit[paddingFit=\"compact\"]{padding-top:0px;padding-bottom:0px;}"
               "QPushButton[paddingFit=\"compact\"]{padding:0px;}")
        .arg(rgba(t.filledButton.background), rgba(t.filledButton.foreground))
        .arg(t.filledButton.radius)
        .arg(t.filledButton.verticalPadding)
        .arg(t.filledButton.horizontalPadding)
        .arg(rgba(t.textButton.foreground), rgba(t.input.fill))
        .arg(t.input.radius)
        .arg(rgba(t.colors.onSurface), rgba(t.divider.color), QStringLiteral("rgba(138,138,138,255)"));
}

void AppTheme::apply(const ThemeData &theme) {
    setActive(theme);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        ThemeStyle::install();
        QApplication::setPalette(palette(theme));
        app->setStyleSheet(styleSheet(theme));
        // Setting the style sheet polishes every widget again, which puts back
        // the colours a widget held when it was last polished; and below a
        // parent that keeps a palette of its own the inherited palette does not
        // change at all. So every view hears of the new theme once more, now,
        // and the views that colour themselves on a palette change (empty
        // states, hints) end in the new theme.
        QList<QPointer<QWidget>> widgets;
        for (QWidget *w : QApplication::allWidgets()) widgets << w;
        for (const QPointer<QWidget> &w : widgets) {
            if (!w) continue;
            QEvent changed(QEvent::PaletteChange);
            QCoreApplication::sendEvent(w.data(), &changed);
        }
    }
}

} // namespace lirune::theme
