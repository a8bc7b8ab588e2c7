#include "features/profile/utils/presence_text.h"

namespace lirune {

QString userPresenceText(bool isLoading, bool isOnline, const std::optional<Timestamp> &lastSeen, Timestamp now) {
    if (isLoading) return QStringLiteral("加载中...");
    if (isOnline) return QStringLiteral("在线");
    if (!lastSeen) return QStringLiteral("离线");
    const qint64 elapsedUs = now - *lastSeen;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (elapsedUs < 0 || minutes < 1) return QStringLiteral("刚刚在线");
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("分钟前在线");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QStringLiteral("小时前在线");
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QStringLiteral("天前在线");
    return QStringLiteral("很久没上线");
}

} // namespace lirune
