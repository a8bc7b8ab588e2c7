#include "features/profile/utils/member_roles.h"

namespace lirune {

QStringList memberActionLabels(int viewerRole, int memberRole, bool memberMuted) {
    using namespace member_role;
    QStringList items{QStringLiteral("查看资料")};
    if (viewerRole == kOwner && memberRole != kOwner)
        items << (memberRole == kAdmin ? QStringLiteral("取消管理员") : QStringLiteral("设为管理员"));
    const bool manages = (viewerRole == kAdmin || viewerRole == kOwner) && memberRole != kOwner &&
                         !(viewerRole == kAdmin && memberRole == kAdmin);
    if (manages) {
        items << (memberMuted ? QStringLiteral("解除禁言") : QStringLiteral("禁言"));
        items << QStringLiteral("移出群组");
    }
    return items;
}

QStringList groupMoreMenuLabels(int viewerRole) {
    switch (viewerRole) {
    case member_role::kMember: return {QStringLiteral("退出群组")};
    case member_role::kAdmin: return {QStringLiteral("编辑群组"), QStringLiteral("退出群组")};
    case member_role::kOwner: return {QStringLiteral("编辑群组"), QStringLiteral("解散群组")};
    default: return {};
    }
}

QStringList channelMoreMenuLabels(int viewerRole) {
    switch (viewerRole) {
    case member_role::kMember: return {QStringLiteral("取消订阅")};
    case member_role::kAdmin: return {QStringLiteral("编辑频道"), QStringLiteral("取消订阅")};
    case member_role::kOwner: return {QStringLiteral("编辑频道"), QStringLiteral("解散频道")};
    default: return {};
    }
}

const QList<MuteDuration> &muteDurations() {
    static const QList<MuteDuration> durations{
        {QStringLiteral("10分钟"), 10, false},  {QStringLiteral("1小时"), 60, false},
        {QStringLiteral("1天"), 1440, false},   {QStringLiteral("1周"), 10080, false},
        {QStringLiteral("永久禁言"), 0, true},
    };
    return durations;
}

QString muteDurationText(int minutes) {
    if (minutes <= 0) return QStringLiteral("永久");
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("分钟");
    if (minutes < 1440) return QString::number(minutes / 60) + QStringLiteral("小时");
    return QString::number(minutes / 1440) + QStringLiteral("天");
}

QString joinRequestAge(Timestamp createdAt, Timestamp now) {
    const qint64 elapsedUs = now - createdAt;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (elapsedUs < 0 || minutes < 1) return QStringLiteral("刚刚");
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QStringLiteral("小时前");
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QStringLiteral("天前");
    const QDate d = createdAt.toLocal().date();
    return QString::number(d.month()) + QStringLiteral("月") + QString::number(d.day()) + QStringLiteral("日");
}

} // namespace lirune
