#pragma once

#include "core/platform/tray.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace lirune::linux_platform {

// The tray icon through QSystemTrayIcon (StatusNotifierItem over D-Bus, or
// the XEmbed tray). Desktops without a tray (a bare X server) refuse it.
class QtTray final : public platform::Tray {
public:
    QtTray();
    ~QtTray() override;

    platform::TrayResult ensureReady() override;
    platform::TrayResult setIcon(const QByteArray &imageBytes) override;
    platform::TrayResult setIconNamed(const QString &name) override;
    platform::TrayResult setToolTip(const QString &text) override;
    platform::TrayResult setMenu(QList<platform::TrayMenuItem> &items) override;
    void popUpContextMenu() override;

private:
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    int _nextId = 1;
};

} // namespace lirune::linux_platform
