/*
 * Carries the window's geometry from one run to the next and shows or hides the window for the
 * tray. initialize() reads the preferences, prepares the window, shows it and then listens to its
 * events. Moves and resizes go through a delayed save, closing through an immediate one, and both
 * end in _saveWindowState, which reads the live window and writes the preferences. _hiddenToTray
 * records what this service last did and is not read back from the window.
 */
#include "core/services/desktop/window_service.h"

#include "core/constants/app_identity.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/services/storage/preferences.h"

#include <memory>
#include <stdexcept>

namespace lirune {
namespace {

// These strings name values already stored by earlier runs; after a change the old value is no
// longer found and the default applies.
const QString kWindowWidthKey = QStringLiteral("window_width");
const QString kWindowHeightKey = QStringLiteral("window_height");
const QString kWindowXKey = QStringLiteral("window_x");
const QString kWindowYKey = QStringLiteral("window_y");
const QString kWindowMaximizedKey = QStringLiteral("window_maximized");
const QString kSidebarWidthKey = QStringLiteral("sidebar_width");

std::unique_ptr<WindowService> &windowServiceSlot() {
    static std::unique_ptr<WindowService> s;
    return s;
}

// Whether a frame at `topLeft` of `size` shows on one of the screens.
bool meetsAScreen(const QList<QRect> &screens, const QPoint &topLeft, const QSize &size) {
    // A null QRect intersects nothing, so a 0×0 size is raised to 1×1 before the test.
    const QRect frame(topLeft, size.expandedTo(QSize(1, 1)));
    // One shared pixel is enough: on a 1920×1080 screen at (0,0), a 1200×800 frame at (1919,0)
    // counts as showing, one at (1920,0) does not.
    for (const QRect &area : screens)
        if (area.intersects(frame)) return true;
    return false;
}

} // namespace

WindowService &WindowService::instance() {
    if (!windowServiceSlot()) windowServiceSlot().reset(new WindowService());
    return *windowServiceSlot();
}

void WindowService::resetForTests() { windowServiceSlot().reset(new WindowService()); }

// Looks the window up on each call and throws when there is none; bringToFront asks the registry
// itself so that it can return quietly.
platform::WindowControl &WindowService::window() const {
    auto *w = platform::registry().get<platform::WindowControl>();
    if (!w) throw std::runtime_error("window control is not available");
    return *w;
}

QCoro::Task<void> WindowService::initialize() {
    if (_initialized) co_return;
    platform::WindowControl &win = window();

    Preferences &prefs = Preferences::instance();
    // Each value falls back on its own, so a stored width is used even when the height is missing.
    const double width = prefs.getDouble(kWindowWidthKey).value_or(kDefaultWidth);
    const double height = prefs.getDouble(kWindowHeightKey).value_or(kDefaultHeight);
    const std::optional<double> x = prefs.getDouble(kWindowXKey);
    const std::optional<double> y = prefs.getDouble(kWindowYKey);
    const bool maximized = prefs.getBool(kWindowMaximizedKey).value_or(false);

    platform::WindowOptions options;
    options.size = QSize(qRound(width), qRound(height));
    options.minimumSize = QSize(kMinimumWidth, kMinimumHeight);
    options.title = QString::fromLatin1(identity::kApplicationName);
    // The stored place is used only where the window system lets us place
    // windows and while a screen still shows it; otherwise the window opens
    // centred.
    std::optional<QPoint> place;
    // Both coordinates are needed; with just one stored the window opens centred.
    if (x && y && win.canPlaceWindows()) {
        const QPoint topLeft(qRound(*x), qRound(*y));
        if (meetsAScreen(win.screenAreas(), topLeft, options.size)) place = topLeft;
    }
    options.center = !place;
    win.prepare(options);

    // Place and maximised state are set before show(), so the window need not jump after it
    // appears.
    if (place) win.setPosition(*place);
    if (maximized) win.maximize();
    win.show();
    win.focus();

    // Listening starts after the setup calls, so events they raise synchronously schedule no save.
    _events = win.onEvent([this](platform::WindowEvent e) {
        switch (e) {
        case platform::WindowEvent::close: onWindowClose(); break;
        case platform::WindowEvent::moved: onWindowMoved(); break;
        case platform::WindowEvent::resized: onWindowResized(); break;
        // A change of the maximised state is stored by the next save.
        case platform::WindowEvent::maximize:
        case platform::WindowEvent::unmaximize:
        case platform::WindowEvent::enterFullScreen:
        case platform::WindowEvent::leaveFullScreen: break;
        }
    });
    _initialized = true;
    LOG_LINE("Window", QStringLiteral("Initialized with size: %1x%2").arg(width).arg(height));
}

QCoro::Task<void> WindowService::minimizeToTray() {
    window().hide();
    // Set after hide(), so the flag stays false when window() throws.
    _hiddenToTray = true;
    co_return;
}

QCoro::Task<void> WindowService::restoreFromTray() {
    platform::WindowControl &win = window();
    win.show();
    win.focus();
    _hiddenToTray = false;
    co_return;
}

void WindowService::bringToFront() {
    auto *win = platform::registry().get<platform::WindowControl>();
    if (!win) return;
    win->show();
    win->focus();
    // Cleared here too, so that the next tray click hides the window instead of showing it again.
    _hiddenToTray = false;
}

QCoro::Task<void> WindowService::close() {
    // Saved first, while the window can still report its bounds.
    _saveWindowState();
    window().close();
    co_return;
}

QCoro::Task<void> WindowService::saveSidebarWidth(double width) {
    Preferences::instance().setDouble(kSidebarWidthKey, width);
    co_return;
}

QCoro::Task<double> WindowService::getSidebarWidth() {
    co_return Preferences::instance().getDouble(kSidebarWidthKey).value_or(kDefaultSidebarWidth);
}

void WindowService::onWindowClose() {
    // Closing goes on; the geometry is stored first and on disk before the
    // application ends.
    _saveWindowState();
    Preferences::instance().flush();
}

void WindowService::onWindowMoved() { _scheduleSave(); }
void WindowService::onWindowResized() { _scheduleSave(); }

// Overwriting _pendingSave drops the timer that was waiting: moves at 0, 200 and 400 ms lead to
// one save at 900 ms.
void WindowService::_scheduleSave() {
    // A stream of moves or resizes saves once, 500 ms after the last of them.
    _pendingSave = scheduler().singleShot(kSaveDelayMs, [this] { _saveWindowState(); });
}

// Runs from timer and event callbacks, so exceptions are logged and go no further; onWindowClose
// therefore still reaches its flush().
void WindowService::_saveWindowState() {
    try {
        const platform::WindowControl &win = window();
        const QRect bounds = win.bounds();
        const bool maximized = win.isMaximized();
        Preferences &prefs = Preferences::instance();
        // The bounds of a maximised window would overwrite the size to return to. With 1200×800
        // stored, a save while maximised changes only the flag, and the next start prepares
        // 1200×800 and then maximises it.
        if (!maximized) {
            prefs.setDouble(kWindowWidthKey, bounds.width());
            prefs.setDouble(kWindowHeightKey, bounds.height());
            // Where the window system hides positions, none is stored.
            if (win.canPlaceWindows()) {
                prefs.setDouble(kWindowXKey, bounds.x());
                prefs.setDouble(kWindowYKey, bounds.y());
            }
        }
        // Written in both states, so a window that is no longer maximised also clears the stored
        // flag.
        prefs.setBool(kWindowMaximizedKey, maximized);
        LOG_LINE("Window", QStringLiteral("State saved successfully"));
    } catch (const std::exception &e) {
        LOG_LINE("Window", QStringLiteral("Failed to save state: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace lirune
