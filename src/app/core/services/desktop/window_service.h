#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/platform/window_control.h"

#include <QCoroTask>

namespace lirune {

// The application's one window: its size, place, minimum size and title at
// start, the geometry the user left last time (restored only onto a screen
// that is still there), the geometry saved again 500 ms after a move or
// resize ends and at once on close, hiding and showing for the tray, and the
// stored width of the home's sidebar.
//
// Preference keys: "window_width", "window_height", "window_x", "window_y"
// (doubles, written only while not maximised), "window_maximized" (bool),
// "sidebar_width" (double).
class WindowService {
public:
    static WindowService &instance();
    static void resetForTests();

    static constexpr qint64 kSaveDelayMs = 500;
    static constexpr double kDefaultWidth = 1200;
    static constexpr double kDefaultHeight = 800;
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 600;
    static constexpr double kDefaultSidebarWidth = 320;

    // Once per process: prepares the window with the stored geometry, shows
    // it and starts listening to it. Throws when the window cannot be reached.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }

    // True after minimizeToTray, false after restoreFromTray; nothing else
    // changes it.
    bool isHiddenToTray() const { return _hiddenToTray; }
    QCoro::Task<void> minimizeToTray();
    QCoro::Task<void> restoreFromTray();
    // Shows the window wherever it is (hidden in the tray, minimised, behind
    // other windows) and gives it the focus; nothing without a window.
    void bringToFront();
    // Saves the geometry, then closes the window (which ends the application).
    QCoro::Task<void> close();

    QCoro::Task<void> saveSidebarWidth(double width);
    // The stored width, or 320.
    QCoro::Task<double> getSidebarWidth();

    // What the window reports.
    void onWindowClose();
    void onWindowMoved();
    void onWindowResized();

private:
    WindowService() = default;
    platform::WindowControl &window() const; // throws when there is none
    void _scheduleSave();
    void _saveWindowState();

    bool _initialized = false;
    bool _hiddenToTray = false;
    TimerHandle _pendingSave;
    Listeners<platform::WindowEvent>::Subscription _events;
};

} // namespace lirune
