#pragma once

#include "core/async/listeners.h"
#include "core/platform/platform_plugin.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace lirune::platform {

// How the window is set up before it is first shown.
struct WindowOptions {
    QSize size;        // inner size
    bool center = false;
    QSize minimumSize;
    QString title;
};

// What the window reports, by the window system's event names: "close",
// "maximize", "unmaximize", "resized", "moved", "enter-full-screen",
// "leave-full-screen".
enum class WindowEvent { close, maximize, unmaximize, resized, moved, enterFullScreen, leaveFullScreen };

// The application's one window: its size, place and state, and what happens
// to it. Positions are those of the window's frame (top-left corner) on the
// virtual desktop.
class WindowControl : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "window_control";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::WindowControl; }

    // Prepares the window: leaves full screen, maximised and minimised
    // states, sets the size, centres it when asked, then the minimum size and
    // the title. Does not show it.
    virtual void prepare(const WindowOptions &options) = 0;
    // Whether the window system lets an application read and set window
    // positions (X11 does; Wayland does not).
    virtual bool canPlaceWindows() const = 0;
    // The usable area of every screen now connected.
    virtual QList<QRect> screenAreas() const = 0;
    virtual void setPosition(const QPoint &topLeft) = 0;
    virtual void maximize() = 0;
    // Shows the window, restored when it was minimised.
    virtual void show() = 0;
    // Raises the window above the others and gives it the focus.
    virtual void focus() = 0;
    virtual void hide() = 0;
    // Closes the window, which ends the application.
    virtual void close() = 0;

    // Frame position and inner size.
    virtual QRect bounds() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isVisible() const = 0;

    [[nodiscard]] Listeners<WindowEvent>::Subscription onEvent(std::function<void(WindowEvent)> fn) {
        return _events.add(std::move(fn));
    }

protected:
    void reportEvent(WindowEvent e) { _events.notify(e); }

private:
    Listeners<WindowEvent> _events;
};

} // namespace lirune::platform
