#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>

namespace lirune::platform {

enum class BiometricOutcome {
    verified,    // an enrolled finger matched
    notVerified, // no match, or the user cancelled
    error,       // no reader, no enrolled finger, or the service failed
};

// Authentication of the device's owner by biometrics (a fingerprint reader).
class DeviceOwnerAuth : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "device_owner_auth";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::Biometrics; }

    // Whether a reader is present; false on any failure.
    virtual QCoro::Task<bool> isBiometricHardwarePresent() = 0;
    // One verification with any enrolled finger; `reason` is what the
    // prompt tells the user.
    virtual QCoro::Task<BiometricOutcome> authenticateBiometric(QString reason) = 0;
    // Ends a running verification as not verified.
    virtual void cancelAuthentication() = 0;
};

} // namespace lirune::platform
