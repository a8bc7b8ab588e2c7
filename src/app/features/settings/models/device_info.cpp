#include "features/settings/models/device_info.h"

#include "core/json/json_reader.h"

namespace lirune {

DeviceInfo DeviceInfo::fromJson(const Json &json, Timestamp now) {
    const JsonReader r(json);
    DeviceInfo d;
    d.id = r.integer("id");
    d.deviceId = r.text("device_id");
    d.deviceType = r.text("device_type");
    d.deviceName = r.text("device_name");
    d.ip = r.text("ip");
    d.isCurrent = r.boolean("is_current");
    d.lastActive = now;
    if (const std::optional<QString> text = r.textOrNull("last_active")) {
        if (const std::optional<Timestamp> t = Timestamp::parseIso8601(*text)) d.lastActive = *t;
    }
    return d;
}

DeviceInfo DeviceInfo::createDefault(Timestamp now) {
    DeviceInfo d;
    d.deviceType = QStringLiteral("android");
    d.isCurrent = true;
    d.lastActive = now;
    return d;
}

namespace device_texts {

QString typeName(const QString &deviceType, const i18n::AppLocalizations &texts) {
    const QString t = deviceType.toLower();
    if (t == QLatin1String("ios")) return QStringLiteral("iPhone");
    if (t == QLatin1String("android")) return QStringLiteral("Android");
    if (t == QLatin1String("web")) return texts.get(u"device_type_web");
    if (t == QLatin1String("desktop")) return texts.get(u"device_type_desktop");
    return texts.get(u"unknown_device");
}

DeviceIcon icon(const QString &deviceType) {
    const QString t = deviceType.toLower();
    if (t == QLatin1String("ios")) return DeviceIcon::phone;
    if (t == QLatin1String("android")) return DeviceIcon::androidPhone;
    if (t == QLatin1String("web")) return DeviceIcon::globe;
    if (t == QLatin1String("desktop")) return DeviceIcon::computer;
    return DeviceIcon::generic;
}

QString displayName(const DeviceInfo &device, const i18n::AppLocalizations &texts) {
    return device.deviceName.isEmpty() ? typeName(device.deviceType, texts) : device.deviceName;
}

QString lastActive(Timestamp lastActive, Timestamp now, const i18n::AppLocalizations &texts) {
    const qint64 minutes = (now - lastActive) / (60LL * 1000 * 1000);
    if (minutes < 5) return texts.get(u"just_now");
    if (minutes < 60) return QString::number(minutes) + QLatin1Char(' ') + texts.get(u"minutes_ago");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QLatin1Char(' ') + texts.get(u"hours_ago");
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QLatin1Char(' ') + texts.get(u"days_ago");
    const QDate date = lastActive.toLocal().date();
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day());
}

} // namespace device_texts
} // namespace lirune
