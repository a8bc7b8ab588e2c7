#pragma once

#include "core/i18n/current_texts.h"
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
// view the profile, then for an owner on a non-owner make or unmake an
// administrator, then, unless the member is the owner or both are
// administrators, mute or unmute and removal from the group.
enum class MemberAction { viewProfile, makeAdmin, removeAdmin, mute, unmute, remove };
QList<MemberAction> memberActions(int viewerRole, int memberRole, bool memberMuted);
QString memberActionLabel(MemberAction action, const i18n::AppLocalizations &texts);
// The same as shown: "查看资料", "设为管理员" ... in the language of `texts`.
QStringList memberActionLabels(int viewerRole, int memberRole, bool memberMuted,
                               const i18n::AppLocalizations &texts = i18n::currentTexts());

// The items of a group's or channel's more menu for the viewer's role (empty
// for a non-member), and their labels.
enum class ChatMenuAction { edit, leave, dissolve };
QList<ChatMenuAction> chatMoreMenu(int viewerRole);
QString groupMenuLabel(ChatMenuAction action, const i18n::AppLocalizations &texts);
QString channelMenuLabel(ChatMenuAction action, const i18n::AppLocalizations &texts);

// One choice of the mute sheet: the key of its label and the minutes sent.
struct MuteDuration {
    const char16_t *labelKey;
    int minutes; // 0: without end
    bool isDestructive;
};
const QList<MuteDuration> &muteDurations();

// How long a mute lasts, in the success message: "永久", "N分钟", "N小时" or
// "N天" (whole units, rounded down).
QString muteDurationText(int minutes, const i18n::AppLocalizations &texts = i18n::currentTexts());

// The age of a join request: "刚刚" under a minute (also in the future),
// "N分钟前", "N小时前", "N天前" under seven days, else "M月D日".
QString joinRequestAge(Timestamp createdAt, Timestamp now, const i18n::AppLocalizations &texts = i18n::currentTexts());

} // namespace lirune
