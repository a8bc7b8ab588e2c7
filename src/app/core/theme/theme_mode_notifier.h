#pragma once

#include "core/di/app_container.h"
#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace lirune::theme {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);
// The mode whose name equals `name` exactly, or nothing.
std::optional<ThemeMode> themeModeFromName(const QString &name);
// The brightness a mode gives under the desktop's own brightness.
Brightness resolveBrightness(ThemeMode mode, Brightness system);

// The user's choice between following the desktop, light and dark; stored
// under "theme_mode".
class ThemeModeNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPreferenceKey = "theme_mode";

    ThemeModeNotifier() = default;
    ThemeMode state() const { return _state; }
    // Sets the mode at once, then stores its name; completes once written.
    QCoro::Task<void> setThemeMode(ThemeMode mode);
    // Reads the stored choice (the provider does this right after creating).
    void loadTheme();

Q_SIGNALS:
    void stateChanged(lirune::theme::ThemeMode mode);

private:
    void setState(ThemeMode mode);
    ThemeMode _state = ThemeMode::system;
};

extern const Provider<ThemeModeNotifier> themeModeProvider;

} // namespace lirune::theme
