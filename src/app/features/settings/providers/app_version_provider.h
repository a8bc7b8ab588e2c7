#pragma once

#include "core/async/async_value.h"
#include "core/di/app_container.h"

#include <QString>
#include <optional>

namespace lirune {

// The application's package information: the version ("0.1.0") and the
// build number ("1").
struct AppPackageInfo {
    QString version;
    QString buildNumber;
    bool operator==(const AppPackageInfo &) const = default;
};

// Read once from what the build recorded; nothing when it cannot be read
// (readers show their own fallback: "版本未知", the bare product name).
using AppVersionValue = AsyncValue<std::optional<AppPackageInfo>>;
extern const Provider<AppVersionValue> appVersionProvider;

// What this build recorded; nothing when the version is empty.
std::optional<AppPackageInfo> builtPackageInfo();

} // namespace lirune
