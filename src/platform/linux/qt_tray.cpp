#include "qt_tray.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace lirune::linux_platform {

QtTray::QtTray() = default;
QtTray::~QtTray() = default;

platform::TrayResult QtTray::ensureReady() {
    if (_icon) return platform::TrayResult::success();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return platform::TrayResult::failure(QStringLiteral("no system tray is available on this desktop"));
    _icon = std::make_unique<QSystemTrayIcon>();
    QObject::connect(_icon.get(), &QSystemTrayIcon::activated, _icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) reportEvent(platform::TrayEvent::iconMouseDown);
                         else if (reason == QSystemTrayIcon::Context)
                             reportEvent(platform::TrayEvent::iconRightMouseDown);
                     });
    return platform::TrayResult::success();
}

platform::TrayResult QtTray::setIcon(const QByteArray &imageBytes) {
    if (!_icon) return platform::TrayResult::failure(QStringLiteral("the tray is not ready"));
    QPixmap pixmap;
    if (!pixmap.loadFromData(imageBytes)) return platform::TrayResult::failure(QStringLiteral("unreadable icon"));
    _icon->setIcon(QIcon(pixmap));
    _icon->show();
    return platform::TrayResult::success();
}

platform::TrayResult QtTray::setIconNamed(const QString &name) {
    if (!_icon) return platform::TrayResult::failure(QStringLiteral("the tray is not ready"));
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) return platform::TrayResult::failure(QStringLiteral("no icon named ") + name);
    _icon->setIcon(icon);
    _icon->show();
    return platform::TrayResult::success();
}

platform::TrayResult QtTray::setToolTip(const QString &text) {
    if (!_icon) return platform::TrayResult::failure(QStringLiteral("the tray is not ready"));
    _icon->setToolTip(text);
    return platform::TrayResult::success();
}

platform::TrayResult QtTray::setMenu(QList<platform::TrayMenuItem> &items) {
    if (!_icon) return platform::TrayResult::failure(QStringLiteral("the tray is not ready"));
    auto menu = std::make_unique<QMenu>();
    for (platform::TrayMenuItem &item : items) {
        item.id = _nextId++;
        if (item.kind == QLatin1String("separator")) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, _icon.get(),
                         [this, id] { reportEvent(platform::TrayEvent::menuItemClick, id); });
    }
    // The desktop opens the menu on a right click itself.
    _icon->setContextMenu(menu.get());
    _menu = std::move(menu);
    return platform::TrayResult::success();
}

void QtTray::popUpContextMenu() {
    if (_menu && !_menu->isVisible()) _menu->popup(QCursor::pos());
}

} // namespace lirune::linux_platform
