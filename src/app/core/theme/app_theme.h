#pragma once

#include <QColor>
#include <QFont>

class QPalette;

namespace lirune::theme {

enum class Brightness { light, dark };

// The accent colour of both themes: links, selected items, highlights and
// primary text buttons.
inline constexpr QRgb kAccent = 0xFF1E9AFE;
inline constexpr QRgb kGrey = 0xFF8A8A8A;

struct TextStyle {
    double size = 14;
    int weight = QFont::Normal;
    double letterSpacing = 0;
    double lineHeight = 1.4; // multiple of the size
    QColor color;
    QFont font() const;
};

struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
};

struct ColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary, secondary, onPrimary, onSecondary, onError;
    QColor primaryContainer, secondaryContainer;
    QColor error, surface, onSurface, background, onBackground;
};

// One theme description: colours, component settings and text styles.
struct ThemeData {
    Brightness brightness = Brightness::light;
    ColorScheme colors;
    QColor pageBackground;

    struct { QColor background, foreground, iconColor; double elevation = 0, scrolledElevation = 0.5; int iconSize = 24;
             TextStyle title; } appBar;
    struct { QColor background, selected, unselected; double elevation = 8; TextStyle selectedLabel, unselectedLabel; } bottomNavigation;
    struct { int horizontalPadding = 16, verticalPadding = 4, titleGap = 12; } listTile;
    struct { QColor color; double thickness = 0.5; } divider;
    struct { QColor color; double elevation = 0; int radius = 12; } card;
    struct { QColor fill; int radius = 20; int horizontalPadding = 16, verticalPadding = 12; TextStyle hint; } input;
    struct { QColor background, foreground; int radius = 12; int horizontalPadding = 24, verticalPadding = 14; TextStyle text; } filledButton;
    struct { QColor foreground; int horizontalPadding = 16, verticalPadding = 8; TextStyle text; } textButton;
    struct { QColor background, foreground; double elevation = 4; } floatingActionButton;
    struct { QColor background; double elevation = 24; int radius = 16; } dialog;
    struct { QColor background; int topRadius = 16; } bottomSheet;
    struct { QColor background; int radius = 8; TextStyle text; } snackBar;

    TextTheme text;

    bool isDark() const { return brightness == Brightness::dark; }
};

// The two themes of the application. Each call builds a fresh description.
class AppTheme {
public:
    static ThemeData light();
    static ThemeData dark();
    static ThemeData forBrightness(Brightness b) { return b == Brightness::dark ? dark() : light(); }

    // The theme in force (light until the root view applies one).
    static const ThemeData &active();
    static void setActive(const ThemeData &theme);
    static bool isDark() { return active().isDark(); }

    // The widget-level form of a theme: palette and style sheet of the
    // standard controls.
    static QPalette palette(const ThemeData &theme);
    static QString styleSheet(const ThemeData &theme);
    // Applies a theme to the whole application (palette, style sheet, active).
    static void apply(const ThemeData &theme);

private:
    static TextTheme textTheme(const QColor &color);
};

} // namespace lirune::theme
