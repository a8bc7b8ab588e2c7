/*
 * Keeps the chosen theme mode, restores it from the preferences when the provider creates the
 * notifier, and stores it by name on each call of setThemeMode. Listeners hear of a mode only when
 * it differs from the current one. resolveBrightness is separate from this state and turns a mode
 * plus the desktop's brightness into light or dark.
 */
#include "core/theme/theme_mode_notifier.h"

#include "core/services/storage/preferences.h"

namespace lirune::theme {

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

// Compares against themeModeName itself, so reading and writing share one spelling.
std::optional<ThemeMode> themeModeFromName(const QString &name) {
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(m) == name) return m;
    }
    return std::nullopt;
}

// With the desktop dark, `light` still gives light, while `system` gives dark.
Brightness resolveBrightness(ThemeMode mode, Brightness system) {
    switch (mode) {
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::system: return system;
    }
    return system;
}

void ThemeModeNotifier::loadTheme() {
    const auto stored = Preferences::instance().getString(QString::fromLatin1(kPreferenceKey));
    if (!stored) return;
    // An unknown stored name falls back to following the desktop; with nothing stored the initial
    // mode, also `system`, stays.
    setState(themeModeFromName(*stored).value_or(ThemeMode::system));
}

QCoro::Task<void> ThemeModeNotifier::setThemeMode(ThemeMode mode) {
    // Listeners switch before anything is written. Choosing the current mode again sends no signal
    // but is still stored.
    setState(mode);
    auto &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kPreferenceKey), themeModeName(mode));
    prefs.flush();
    co_return;
}

void ThemeModeNotifier::setState(ThemeMode mode) {
    if (_state == mode) return;
    _state = mode;
    Q_EMIT stateChanged(mode);
}

const Provider<ThemeModeNotifier> themeModeProvider{"themeModeProvider", [](AppContainer &) {
                                                        auto n = makeQObject<ThemeModeNotifier>();
                                                        n->loadTheme();
                                                        return n;
                                                    }};

} // namespace lirune::theme
