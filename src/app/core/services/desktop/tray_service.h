#pragma once

#include "core/async/listeners.h"
#include "core/platform/tray.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <memory>

namespace lirune {

// The application's icon in the desktop's tray: a left click hides or shows
// the window, the menu opens the window or quits.
//
// Menu, in order: "show" "打开Lirune" (shows the window), a separator,
// "mute" "免打扰模式" (no action), a separator, "about" "关于Lirune" (shows the
// window), "exit" "退出" (saves the window's geometry and ends the application).
// The labels say the interface language and are set again when it changes.
class TrayService {
public:
    static TrayService &instance();
    static void resetForTests();

    static constexpr const char *kIconAsset = "assets/logo.png";
    static constexpr const char *kFallbackIcon = "AppIcon";

    // Sets up icon, tool tip, menu and listener; a failure is logged
    // ("[Tray] Failed to initialize: ...") and leaves the application without
    // a tray icon.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }

    // The menu as set, with the ids the tray gave its entries.
    const QList<platform::TrayMenuItem> &menu() const { return _menu; }
    // Acts by the entry's key; other keys do nothing.
    void onTrayMenuItemClick(const platform::TrayMenuItem &item);

private:
    TrayService() = default;
    void _onEvent(platform::TrayEvent event, int id);
    void _toggleWindow();
    void _followLanguage();
    void _relabelMenu();

    bool _initialized = false;
    QList<platform::TrayMenuItem> _menu;
    Listeners<platform::TrayEvent, int>::Subscription _events;
    std::unique_ptr<QObject> _languageWatch; // ends the language subscription with the service
};

} // namespace lirune
