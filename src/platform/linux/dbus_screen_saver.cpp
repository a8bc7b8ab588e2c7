#include "dbus_screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lirune::linux_platform {
namespace {

QDBusMessage screenSaverCall(const QString &method, const QVariantList &args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                    QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                    QStringLiteral("org.freedesktop.ScreenSaver"), method);
    m.setArguments(args);
    return m;
}

} // namespace

struct DbusScreenSaver::State {
    std::optional<quint32> cookie;
    bool wanted = false; // the latest wish: inhibited or not
};

DbusScreenSaver::DbusScreenSaver(QString appName) : _appName(std::move(appName)), _state(std::make_shared<State>()) {}

DbusScreenSaver::~DbusScreenSaver() { setEnabled(false); }

void DbusScreenSaver::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _state->wanted = enabled;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!enabled) {
        if (auto cookie = std::exchange(_state->cookie, std::nullopt)) {
            bus.asyncCall(screenSaverCall(QStringLiteral("UnInhibit"), {*cookie}));
        }
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(screenSaverCall(QStringLiteral("Inhibit"), {_appName, QStringLiteral("通话中")})));
    std::weak_ptr<State> weak = _state;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) return;
        auto s = weak.lock();
        if (s && s->wanted && !s->cookie) {
            s->cookie = reply.value();
        } else {
            // Lifted (or gone) while the answer travelled.
            QDBusConnection::sessionBus().asyncCall(screenSaverCall(QStringLiteral("UnInhibit"), {reply.value()}));
        }
    });
}

} // namespace lirune::linux_platform
