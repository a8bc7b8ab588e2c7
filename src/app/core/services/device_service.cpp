#include "core/services/device_service.h"

#include "core/services/storage/preferences.h"
#include "core/utils/hash.h"

#include <QSysInfo>
#include <optional>

namespace lirune {
namespace {
std::optional<QString> g_deviceId;
std::optional<QString> g_deviceName;
} // namespace

// The memos are handed out as copies: co_return of a non-const lvalue would
// move it out of the memo (QCoro's return_value forwards it).
QCoro::Task<QString> DeviceService::getDeviceId() {
    if (g_deviceId) co_return QString(*g_deviceId);
    Preferences &prefs = Preferences::instance();
    const QString key = QString::fromLatin1(kDeviceIdKey);
    QString id = prefs.getString(key).value_or(QString());
    if (id.isEmpty()) {
        id = uuidV4();
        prefs.setString(key, id);
        prefs.flush();
    }
    g_deviceId = id;
    co_return id;
}

QCoro::Task<QString> DeviceService::getDeviceName() {
    if (g_deviceName) co_return QString(*g_deviceName);
    const QString name = QSysInfo::machineHostName();
    // The fallback value the backend knows devices by when the system gives none.
    g_deviceName = name.isEmpty() ? QStringLiteral("Mac") : name;
    co_return QString(*g_deviceName);
}

void DeviceService::resetMemosForTests() {
    g_deviceId.reset();
    g_deviceName.reset();
}

} // namespace lirune
