#pragma once

#include "core/platform/connectivity.h"

#include <QMetaObject>

namespace lirune::linux_platform {

// Connectivity from QNetworkInformation (NetworkManager backend). Without a
// backend (a bare session) the machine counts as online ("other"), since
// there is nothing to tell otherwise.
class NetworkConnectivity final : public platform::Connectivity {
public:
    NetworkConnectivity();
    ~NetworkConnectivity() override;
    QCoro::Task<Kinds> check() override;

private:
    Kinds current() const;
    void reportIfChanged();
    Kinds _lastReported;
    QMetaObject::Connection _reach;
    QMetaObject::Connection _medium;
};

} // namespace lirune::linux_platform
