#include "qt_window_control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace lirune::linux_platform {

QtWindowControl::QtWindowControl(QWidget *window) : _window(window) {
    if (_window) _window->installEventFilter(this);
}

QtWindowControl::~QtWindowControl() {
    if (_window) _window->removeEventFilter(this);
}

void QtWindowControl::prepare(const platform::WindowOptions &options) {
    if (!_window) return;
    _window->setWindowState(_window->windowState() &
                            ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    _window->resize(options.size);
    if (options.center) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), options.size);
            frame.moveCenter(screen->availableGeometry().center());
            _window->move(frame.topLeft());
        }
    }
    _window->setMinimumSize(options.minimumSize);
    _window->setWindowTitle(options.title);
}

bool QtWindowControl::canPlaceWindows() const {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QList<QRect> QtWindowControl::screenAreas() const {
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

void QtWindowControl::setPosition(const QPoint &topLeft) {
    if (_window && canPlaceWindows()) _window->move(topLeft);
}

void QtWindowControl::maximize() {
    if (_window) _window->setWindowState(_window->windowState() | Qt::WindowMaximized);
}

void QtWindowControl::show() {
    if (!_window) return;
    if (_window->windowState() & Qt::WindowMinimized) {
        _window->setWindowState((_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    _window->show();
}

void QtWindowControl::focus() {
    if (!_window) return;
    _window->raise();
    _window->activateWindow();
}

void QtWindowControl::hide() {
    if (_window) _window->hide();
}

void QtWindowControl::close() {
    if (!_window) return;
    const bool wasShown = _window->isVisible();
    _window->close();
    // A hidden window (in the tray) closes without ending the run by itself.
    if (!wasShown) QCoreApplication::quit();
}

QRect QtWindowControl::bounds() const { return _window ? QRect(_window->pos(), _window->size()) : QRect(); }

bool QtWindowControl::isMaximized() const { return _window && _window->isMaximized(); }

bool QtWindowControl::isVisible() const { return _window && _window->isVisible(); }

bool QtWindowControl::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _window) return false;
    switch (event->type()) {
    case QEvent::Move: reportEvent(platform::WindowEvent::moved); break;
    case QEvent::Resize: reportEvent(platform::WindowEvent::resized); break;
    case QEvent::Close: reportEvent(platform::WindowEvent::close); break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = _window->windowState();
        if (!(before & Qt::WindowMaximized) && (now & Qt::WindowMaximized)) reportEvent(platform::WindowEvent::maximize);
        if ((before & Qt::WindowMaximized) && !(now & Qt::WindowMaximized)) reportEvent(platform::WindowEvent::unmaximize);
        if (!(before & Qt::WindowFullScreen) && (now & Qt::WindowFullScreen))
            reportEvent(platform::WindowEvent::enterFullScreen);
        if ((before & Qt::WindowFullScreen) && !(now & Qt::WindowFullScreen))
            reportEvent(platform::WindowEvent::leaveFullScreen);
        break;
    }
    default: break;
    }
    return false;
}

} // namespace lirune::linux_platform
