/*
 * Tracks whether the desktop prefers light or dark and signals when that changes. The constructor
 * takes a first answer from the palette, then subscribes to the portal's change signal and asks
 * for the current value asynchronously. The reply and later changes both pass through
 * fromPortalValue into setBrightness, which drops repeats. The palette's answer is kept as the
 * fallback whenever the portal states no preference.
 */
#include "core/theme/system_color_scheme.h"

#include "core/log/log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace lirune::theme {
namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Peels off one layer per pass, either a QDBusVariant or a still packed QDBusArgument holding a
// variant, and stops at the first plain value. Four passes bound the loop; a value nested deeper
// comes back partly wrapped.
QVariant unwrap(QVariant v) {
    // Settings.Read answers a variant inside a variant.
    for (int i = 0; i < 4; ++i) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = qvariant_cast<QDBusVariant>(v).variant();
        } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
            if (arg.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    return v;
}
} // namespace

void SystemColorScheme::setBrightness(Brightness b) {
    if (_brightness == b) return;
    _brightness = b;
    Q_EMIT changed(b);
}

std::optional<Brightness> PortalColorScheme::fromPortalValue(const QVariant &value) {
    bool ok = false;
    const uint v = unwrap(value).toUInt(&ok);
    // A value that does not convert to a number counts as no preference, just like 0.
    if (!ok) return std::nullopt;
    if (v == 1) return Brightness::dark;
    if (v == 2) return Brightness::light;
    return std::nullopt;
}

// Has to run before the application sets its own palette, or the fallback would reflect our theme
// instead of the desktop's.
PortalColorScheme::PortalColorScheme() {
    // The palette the desktop gave the application, before ours is applied.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255: a window colour of #202020 has 32 and counts as dark, white
    // has 255 and counts as light.
    _paletteBrightness = window.lightness() < 128 ? Brightness::dark : Brightness::light;
    setBrightness(_paletteBrightness);
    // Without a session bus address libdbus would try to start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the read is sent, so a change made in between is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // The call gives up after 2000 ms. As a child of this object the watcher goes with it, so no
    // reply reaches a destroyed scheme.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return; // no portal: the palette decides
        setBrightness(fromPortalValue(QVariant::fromValue(reply.value())).value_or(_paletteBrightness));
    });
}

void PortalColorScheme::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
    // The portal sends this signal for other settings too.
    if (ns != kNamespace || key != kKey) return;
    setBrightness(fromPortalValue(QVariant::fromValue(value)).value_or(_paletteBrightness));
}

const Provider<SystemColorScheme> systemColorSchemeProvider{
    "systemColorSchemeProvider", [](AppContainer &) -> std::shared_ptr<SystemColorScheme> {
        return makeQObject<PortalColorScheme>();
    }};

} // namespace lirune::theme
