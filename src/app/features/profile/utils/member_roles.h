#pragma once

#include "core/json/timestamp.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lirune {

// Roles of a chat's members and of the viewer, on one scale: 0 not a
// member, 1 member, 2 administrator, 3 owner. The role-change request uses
// the same scale (2 makes an administrator, 1 an ordinary member).
namespace member_role {
constexpr int kNone = 0;
constexpr int kMember = 1;
constexpr int kAdmin = 2;
constexpr int kOwner = 3;
} // namespace member_role

// What the member action sheet offers a viewer on a member's row, in order:
// "查看资料", then for an owner on a non-owner "设为管理员" or "取消管理员",
// then, unless the member is the owner or both are administrators, "禁言" or
// "解除禁言" and "移出群组".
QStringList memberActionLabels(int viewerRole, int memberRole, bool memberMuted);

// The items of a group's or channel's more menu for the viewer's role (empty
// for a non-member).
QStringList groupMoreMenuLabels(int viewerRole);
QStringList channelMoreMenuLabels(int viewerRole);

// One choice of the mute sheet.
struct MuteDuration {
    QString label;
    int minutes; // 0: without end
    bool isDestructive;
};
const QList<MuteDuration> &muteDurations();

// How long a mute lasts, in the success message: "永久", "N分钟", "N小时" or
// "N天" (whole units, rounded down).
QString muteDurationText(int minutes);

// The age of a join request: "刚刚" under a minute (also in the future),
// "N分钟前", "N小时前", "N天前" under seven days, else "M月D日".
QString joinRequestAge(Timestamp createdAt, Timestamp now);

} // namespace lirune
