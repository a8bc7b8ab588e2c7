#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace lirune::platform {

// Where a hot key works: while a window of this application has the
// keyboard focus, or everywhere on the desktop.
enum class HotKeyScope { inApp, system };

struct HotKey {
    int key = 0;       // Qt::Key
    int modifiers = 0; // Qt::KeyboardModifiers
    HotKeyScope scope = HotKeyScope::inApp;
    QString identifier; // unique per registration
};

struct HotKeyResult {
    bool ok = false;
    QString error;
};

// Keyboard shortcuts that reach the application whichever of its views has
// the focus, before any text field sees the keys.
class HotKeys : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "hot_keys";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::HotKeys; }

    // Runs keyDown on every press of the combination (not on auto-repeat).
    virtual QCoro::Task<HotKeyResult> registerHotKey(HotKey hotKey, std::function<void()> keyDown) = 0;
    // Removes every hot key this application registered.
    virtual QCoro::Task<void> unregisterAll() = 0;
};

} // namespace lirune::platform
