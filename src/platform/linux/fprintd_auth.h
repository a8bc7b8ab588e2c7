#pragma once

#include "core/platform/device_owner_auth.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lirune::platform {

// Biometric authentication through fprintd (net.reactivated.Fprint) over
// D-Bus: the default device means a reader is present; a verification claims
// it, verifies any enrolled finger and releases it. The bus is the system bus
// unless an address is given (tests run a fake fprintd on a private bus).
class FprintdAuth final : public QObject, public DeviceOwnerAuth {
    Q_OBJECT
public:
    static constexpr const char *kService = "net.reactivated.Fprint";

    explicit FprintdAuth(const QString &busAddress = {});
    ~FprintdAuth() override;

    QCoro::Task<bool> isBiometricHardwarePresent() override;
    QCoro::Task<BiometricOutcome> authenticateBiometric(QString reason) override;
    void cancelAuthentication() override;

Q_SIGNALS:
    void verifyFinished(const QString &result);

private Q_SLOTS:
    void onVerifyStatus(const QString &result, bool done);

private:
    QCoro::Task<QString> defaultDevice();
    QDBusConnection _bus;
    QString _connectionName;
    QString _device; // the device being verified with
    bool _verifying = false;
};

} // namespace lirune::platform
