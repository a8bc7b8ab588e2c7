#pragma once

#include "core/async/listeners.h"
#include "core/platform/platform_plugin.h"

#include <QCoroTask>

namespace lirune::platform {

struct DesktopNotification {
    quint32 id = 0;     // the application's own id (an increasing counter)
    QString title;      // plain text
    QString body;       // plain text; implementations escape it where the server takes markup
    QString payload;    // handed back on a click
    bool sound = true;
    bool replacesPrevious = false; // replace the notification shown under the same id
    bool urgent = false; // shown as critical (an incoming call)
    QString category;   // "messages", "call", ...
};

struct NotifierResult {
    bool ok = false;
    QString error;
};

// System notifications (freedesktop Notifications on Linux).
class DesktopNotifier : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "desktop_notifier";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::Notifications; }

    virtual QCoro::Task<NotifierResult> initialize() = 0;
    virtual QCoro::Task<NotifierResult> show(DesktopNotification n) = 0;
    virtual QCoro::Task<NotifierResult> cancel(quint32 id) = 0;
    virtual QCoro::Task<NotifierResult> cancelAll() = 0;

    // Clicks on notifications this process showed: the payload given to show().
    [[nodiscard]] Listeners<QString>::Subscription onActivated(std::function<void(QString)> fn) {
        return _activated.add(std::move(fn));
    }

protected:
    void reportActivated(const QString &payload) { _activated.notify(payload); }

private:
    Listeners<QString> _activated;
};

} // namespace lirune::platform
