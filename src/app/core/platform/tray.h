#pragma once

#include "core/async/listeners.h"
#include "core/platform/platform_plugin.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lirune::platform {

// One entry of the tray menu. Separators have kind "separator" and are
// disabled. The tray gives every entry a numeric id when the menu is set.
struct TrayMenuItem {
    QString key;   // empty for separators
    QString kind;  // "normal" or "separator"
    QString label;
    bool disabled = false;
    int id = 0;    // filled by setMenu
};

struct TrayResult {
    bool ok = false;
    QString error;
    static TrayResult success() { return {true, {}}; }
    static TrayResult failure(QString e) { return {false, std::move(e)}; }
};

// What happens to the tray icon, by the tray's event names.
enum class TrayEvent { iconMouseDown, iconMouseUp, iconRightMouseDown, iconRightMouseUp, menuItemClick };

// The icon of the application in the desktop's tray (StatusNotifierItem or
// the XEmbed tray on Linux) with its menu.
class Tray : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "tray";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::Tray; }

    // Fails when the desktop has no tray to put an icon into.
    virtual TrayResult ensureReady() = 0;
    // The icon from image bytes (PNG), or from the desktop's icon theme by name.
    virtual TrayResult setIcon(const QByteArray &imageBytes) = 0;
    virtual TrayResult setIconNamed(const QString &name) = 0;
    virtual TrayResult setToolTip(const QString &text) = 0;
    // Sets the menu; the items come back with their ids.
    virtual TrayResult setMenu(QList<TrayMenuItem> &items) = 0;
    // Opens the menu at the icon (where the desktop does not do it itself).
    virtual void popUpContextMenu() = 0;

    // Events; menuItemClick carries the entry's id, the others 0.
    [[nodiscard]] Listeners<TrayEvent, int>::Subscription onEvent(std::function<void(TrayEvent, int)> fn) {
        return _events.add(std::move(fn));
    }

protected:
    void reportEvent(TrayEvent e, int id = 0) { _events.notify(e, id); }

private:
    Listeners<TrayEvent, int> _events;
};

} // namespace lirune::platform
