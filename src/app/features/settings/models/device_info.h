#pragma once

#include "core/i18n/app_localizations.h"
#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>

namespace lirune {

// One signed-in session of the account as GET /user/devices lists it.
struct DeviceInfo {
    qint64 id = 0;
    QString deviceId;
    QString deviceType;
    QString deviceName;
    QString ip;
    bool isCurrent = false;
    Timestamp lastActive;

    // Absent keys take their defaults; a missing or unreadable "last_active"
    // is `now`. A present value of the wrong kind throws JsonReadError.
    static DeviceInfo fromJson(const Json &json, Timestamp now);
    // The stand-in when the server lists no device at all.
    static DeviceInfo createDefault(Timestamp now);
};

// The texts the devices page shows for an entry, in the language of `texts`
// (the Simplified Chinese texts are quoted).
namespace device_texts {
enum class DeviceIcon { phone, androidPhone, globe, computer, generic };
// "iPhone", "Android", "网页版", "桌面版", else "未知设备" (letter case ignored).
QString typeName(const QString &deviceType, const i18n::AppLocalizations &texts);
DeviceIcon icon(const QString &deviceType);
// The row's name: the device name, else the type name.
QString displayName(const DeviceInfo &device, const i18n::AppLocalizations &texts);
// "刚刚" under five whole minutes (and for a time ahead), "N 分钟前", "N 小时前",
// "N 天前" under a week, then "M/D" of the local date.
QString lastActive(Timestamp lastActive, Timestamp now, const i18n::AppLocalizations &texts);
} // namespace device_texts

} // namespace lirune
