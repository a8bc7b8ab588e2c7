#include "dbus_notifier.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace lirune::linux_platform {
namespace {
// Named apart from the plug-in's own kInterface ("desktop_notifier"), which
// member functions of the notifier would otherwise find first.
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString &method, const QVariantList &args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                                                   method);
    m.setArguments(args);
    return m;
}
} // namespace

DbusNotifier::DbusNotifier(QString appName, QString busName)
    : _appName(std::move(appName)), _busName(std::move(busName)) {}

QDBusConnection DbusNotifier::bus() const {
    return _busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(_busName);
}

QCoro::Task<platform::NotifierResult> DbusNotifier::initialize() {
    QDBusConnection bus = this->bus();
    if (!bus.isConnected()) co_return platform::NotifierResult{false, QStringLiteral("no session bus")};
    QDBusPendingReply<QStringList> caps = bus.asyncCall(call(QStringLiteral("GetCapabilities")));
    co_await caps;
    if (caps.isError()) co_return platform::NotifierResult{false, caps.error().message()};
    _bodyMarkup = caps.value().contains(QStringLiteral("body-markup"));
    // Clicks are the point of tapping a notification: without them the
    // notifier is not usable.
    const bool clicks = bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                                    QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint,QString)));
    const bool closes = bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                                    QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint,uint)));
    if (!clicks || !closes) {
        co_return platform::NotifierResult{false,
                                           QStringLiteral("cannot subscribe to the notification server's signals")};
    }
    _initialized = true;
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::NotifierResult> DbusNotifier::show(platform::DesktopNotification n) {
    if (!_initialized) co_return platform::NotifierResult{false, QStringLiteral("not initialised")};
    const quint32 replaces = n.replacesPrevious ? _serverIdByAppId.value(n.id, 0) : 0;
    QVariantMap hints;
    if (!n.category.isEmpty()) hints.insert(QStringLiteral("category"), n.category);
    if (!n.sound) hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(n.urgent ? 2 : 1)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.lirune.zo2026"));
    const QString body = _bodyMarkup ? n.body.toHtmlEscaped() : n.body;
    const QStringList actions{QStringLiteral("default"), QString()};
    QDBusPendingReply<quint32> reply = bus().asyncCall(
        call(QStringLiteral("Notify"), {_appName, replaces, QString(), n.title, body, actions, hints, qint32(-1)}));
    co_await reply;
    if (reply.isError()) co_return platform::NotifierResult{false, reply.error().message()};
    const quint32 serverId = reply.value();
    if (replaces && replaces != serverId) _payloadByServerId.remove(replaces);
    _serverIdByAppId.insert(n.id, serverId);
    _payloadByServerId.insert(serverId, n.payload);
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::NotifierResult> DbusNotifier::cancel(quint32 id) {
    const quint32 serverId = _serverIdByAppId.take(id);
    if (!serverId) co_return platform::NotifierResult{true, {}};
    _payloadByServerId.remove(serverId);
    QDBusPendingReply<> reply = bus().asyncCall(call(QStringLiteral("CloseNotification"), {serverId}));
    co_await reply;
    if (reply.isError()) co_return platform::NotifierResult{false, reply.error().message()};
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::NotifierResult> DbusNotifier::cancelAll() {
    if (!_initialized) co_return platform::NotifierResult{true, {}};
    const auto ids = _serverIdByAppId.keys();
    platform::NotifierResult result{true, {}};
    for (quint32 id : ids) {
        auto r = co_await cancel(id);
        if (!r.ok) result = r;
    }
    co_return result;
}

void DbusNotifier::onActionInvoked(uint serverId, const QString &) {
    auto it = _payloadByServerId.constFind(serverId);
    if (it == _payloadByServerId.constEnd()) return; // not ours
    reportActivated(*it);
}

void DbusNotifier::onClosed(uint serverId, uint) {
    // Keep the payload of a closed notification only until the server forgets it.
    _payloadByServerId.remove(serverId);
    for (auto it = _serverIdByAppId.begin(); it != _serverIdByAppId.end();) {
        if (it.value() == serverId) it = _serverIdByAppId.erase(it);
        else ++it;
    }
}

} // namespace lirune::linux_platform
