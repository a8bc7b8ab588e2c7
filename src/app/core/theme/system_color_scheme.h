#pragma once

#include "core/di/app_container.h"
#include "core/theme/app_theme.h"

#include <QObject>

class QDBusVariant;

namespace lirune::theme {

// The desktop's own light/dark preference, followed by the theme mode
// "system". This base keeps a value that tests set; the desktop form below
// reads it from the system.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    explicit SystemColorScheme(Brightness initial = Brightness::light) : _brightness(initial) {}
    Brightness brightness() const { return _brightness; }
    void setBrightness(Brightness b);

Q_SIGNALS:
    void changed(lirune::theme::Brightness brightness);

private:
    Brightness _brightness;
};

// Reads "color-scheme" of "org.freedesktop.appearance" from the desktop
// portal's settings over the session bus (1 = dark, 2 = light), without
// blocking, and follows its changes. Without a portal, or with no preference
// there, the brightness of the desktop palette at start decides.
class PortalColorScheme final : public SystemColorScheme {
    Q_OBJECT
public:
    PortalColorScheme();
    // 1 → dark, 2 → light, anything else → nothing (no preference).
    static std::optional<Brightness> fromPortalValue(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    Brightness _paletteBrightness;
};

extern const Provider<SystemColorScheme> systemColorSchemeProvider;

} // namespace lirune::theme
