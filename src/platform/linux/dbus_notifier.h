#pragma once

#include "core/platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace lirune::linux_platform {

// System notifications over org.freedesktop.Notifications. The application's
// ids map to the server's ids; a click counts only for a notification this
// process showed, and hands back the payload kept here (not one from the bus).
class DbusNotifier final : public QObject, public platform::DesktopNotifier {
    Q_OBJECT
public:
    // busName: a connection made with QDBusConnection::connectToBus; empty
    // for the session bus.
    explicit DbusNotifier(QString appName, QString busName = {});
    QCoro::Task<platform::NotifierResult> initialize() override;
    QCoro::Task<platform::NotifierResult> show(platform::DesktopNotification n) override;
    QCoro::Task<platform::NotifierResult> cancel(quint32 id) override;
    QCoro::Task<platform::NotifierResult> cancelAll() override;

public Q_SLOTS:
    // Bus signals; QtDBus delivers only to public slots.
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onClosed(uint serverId, uint reason);

private:
    QDBusConnection bus() const;
    QString _appName;
    QString _busName;
    bool _initialized = false;
    bool _bodyMarkup = false;
    QHash<quint32, quint32> _serverIdByAppId;
    QHash<quint32, QString> _payloadByServerId;
};

} // namespace lirune::linux_platform
