#include "features/settings/providers/app_version_provider.h"

// The build passes both to this file alone (see src/app/CMakeLists.txt).
#ifndef LIRUNE_APP_VERSION
#define LIRUNE_APP_VERSION ""
#endif
#ifndef LIRUNE_BUILD_NUMBER
#define LIRUNE_BUILD_NUMBER ""
#endif

namespace lirune {

std::optional<AppPackageInfo> builtPackageInfo() {
    const QString version = QStringLiteral(LIRUNE_APP_VERSION).trimmed();
    if (version.isEmpty()) return std::nullopt;
    return AppPackageInfo{version, QStringLiteral(LIRUNE_BUILD_NUMBER).trimmed()};
}

namespace {
QCoro::Task<std::optional<AppPackageInfo>> readBuiltPackageInfo() { co_return builtPackageInfo(); }
} // namespace

const Provider<AppVersionValue> appVersionProvider{
    "appVersionProvider", [](AppContainer &) { return std::make_shared<AppVersionValue>(readBuiltPackageInfo); }};

} // namespace lirune
