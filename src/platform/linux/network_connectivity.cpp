/*
 * Reduces Qt's process-wide network information to a set of kinds and tells listeners when it
 * changes. Both Qt signals lead to reportIfChanged(), which recomputes the set with current() and
 * compares it with _lastReported. check() reads the same current() but leaves that state alone.
 */
#include "network_connectivity.h"

#include <QNetworkInformation>

namespace lirune::linux_platform {

using platform::ConnectivityKind;

NetworkConnectivity::NetworkConnectivity() {
    // The instance is null until some code in the process has loaded a backend.
    if (!QNetworkInformation::instance()) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    if (auto *info = QNetworkInformation::instance()) {
        // The baseline for the first signal, which is reported only if it differs from this.
        _lastReported = current();
        _reach = QObject::connect(info, &QNetworkInformation::reachabilityChanged, [this] { reportIfChanged(); });
        _medium = QObject::connect(info, &QNetworkInformation::transportMediumChanged, [this] { reportIfChanged(); });
    }
}

NetworkConnectivity::~NetworkConnectivity() {
    // The handlers capture this and have no context object, and the sender outlives this object,
    // so they must be cut by hand.
    QObject::disconnect(_reach);
    QObject::disconnect(_medium);
}

// Listeners hear of a change only when the set of kinds differs from the last report.
void NetworkConnectivity::reportIfChanged() {
    const Kinds now = current();
    if (now == _lastReported) return;
    _lastReported = now;
    reportChanged(now);
}

platform::Connectivity::Kinds NetworkConnectivity::current() const {
    auto *info = QNetworkInformation::instance();
    if (!info) return {ConnectivityKind::other};
    // Reachability decides first, the medium only when there is some network. Going from Local to
    // Online on WiFi gives {wifi} both times, so nothing is reported.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return {ConnectivityKind::none};
    case QNetworkInformation::Reachability::Unknown: return {ConnectivityKind::other};
    default: break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectivityKind::ethernet};
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectivityKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectivityKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectivityKind::bluetooth};
    default: return {ConnectivityKind::other};
    }
}

QCoro::Task<platform::Connectivity::Kinds> NetworkConnectivity::check() { co_return current(); }

} // namespace lirune::linux_platform
