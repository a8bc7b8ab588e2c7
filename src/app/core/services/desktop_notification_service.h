#pragma once

#include "core/async/listeners.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace lirune {

// The application's system notifications: one per announced message, one for
// an incoming call (which replaces its predecessor), removal at logout, and
// clicks handed back through onTap.
class DesktopNotificationService {
public:
    static DesktopNotificationService &instance();
    static void resetForTests();

    static constexpr quint32 kCallNotificationId = 9999;

    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }
    QCoro::Task<void> showMessageNotification(QString title, QString body, QString payload);
    QCoro::Task<void> showIncomingCallNotification(QString callerName, bool isVideo, QString payload);
    // These two pass a failure of the system interface on (as an exception).
    QCoro::Task<void> cancelCallNotification();
    QCoro::Task<void> cancelAll();

    // Set by the root view; receives the payload of a clicked notification.
    std::function<void(std::optional<QString>)> onTap;

private:
    DesktopNotificationService() = default;
    void _onNotificationResponse(const QString &payload);
    bool _initialized = false;
    quint32 _nextId = 100000; // message ids, above the fixed call id
    Listeners<QString>::Subscription _clicks;
};

} // namespace lirune
