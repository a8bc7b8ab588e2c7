#include "features/profile/utils/member_roles.h"

#include "features/profile/utils/counted_text.h"

namespace lirune {

QList<MemberAction> memberActions(int viewerRole, int memberRole, bool memberMuted) {
    using namespace member_role;
    QList<MemberAction> items{MemberAction::viewProfile};
    if (viewerRole == kOwner && memberRole != kOwner)
        items << (memberRole == kAdmin ? MemberAction::removeAdmin : MemberAction::makeAdmin);
    const bool manages = (viewerRole == kAdmin || viewerRole == kOwner) && memberRole != kOwner &&
                         !(viewerRole == kAdmin && memberRole == kAdmin);
    if (manages) {
        items << (memberMuted ? MemberAction::unmute : MemberAction::mute);
        items << MemberAction::remove;
    }
    return items;
}

QString memberActionLabel(MemberAction action, const i18n::AppLocalizations &texts) {
    switch (action) {
    case MemberAction::viewProfile: return texts.get(u"member_view_profile");
    case MemberAction::makeAdmin: return texts.get(u"member_make_admin");
    case MemberAction::removeAdmin: return texts.get(u"member_remove_admin");
    case MemberAction::mute: return texts.get(u"member_mute");
    case MemberAction::unmute: return texts.get(u"member_unmute");
    case MemberAction::remove: return texts.get(u"member_remove");
    }
    return {};
}

QStringList memberActionLabels(int viewerRole, int memberRole, bool memberMuted, const i18n::AppLocalizations &texts) {
    QStringList out;
    for (const MemberAction a : memberActions(viewerRole, memberRole, memberMuted)) out << memberActionLabel(a, texts);
    return out;
}

QList<ChatMenuAction> chatMoreMenu(int viewerRole) {
    switch (viewerRole) {
    case member_role::kMember: return {ChatMenuAction::leave};
    case member_role::kAdmin: return {ChatMenuAction::edit, ChatMenuAction::leave};
    case member_role::kOwner: return {ChatMenuAction::edit, ChatMenuAction::dissolve};
    default: return {};
    }
}

QString groupMenuLabel(ChatMenuAction action, const i18n::AppLocalizations &texts) {
    switch (action) {
    case ChatMenuAction::edit: return texts.get(u"edit_group_title");
    case ChatMenuAction::leave: return texts.get(u"leave_group");
    case ChatMenuAction::dissolve: return texts.get(u"delete_group");
    }
    return {};
}

QString channelMenuLabel(ChatMenuAction action, const i18n::AppLocalizations &texts) {
    switch (action) {
    case ChatMenuAction::edit: return texts.get(u"edit_channel_title");
    case ChatMenuAction::leave: return texts.get(u"unsubscribe");
    case ChatMenuAction::dissolve: return texts.get(u"disband_channel");
    }
    return {};
}

const QList<MuteDuration> &muteDurations() {
    static const QList<MuteDuration> durations{
        {u"mute_for_ten_minutes", 10, false}, {u"mute_for_one_hour", 60, false},
        {u"mute_for_one_day", 1440, false},   {u"mute_for_one_week", 10080, false},
        {u"mute_permanently", 0, true},
    };
    return durations;
}

QString muteDurationText(int minutes, const i18n::AppLocalizations &texts) {
    if (minutes <= 0) return texts.get(u"mute_length_forever");
    if (minutes < 60) return countedText(texts, QStringLiteral("mute_length_minutes"), minutes);
    if (minutes < 1440) return countedText(texts, QStringLiteral("mute_length_hours"), minutes / 60);
    return countedText(texts, QStringLiteral("mute_length_days"), minutes / 1440);
}

QString joinRequestAge(Timestamp createdAt, Timestamp now, const i18n::AppLocalizations &texts) {
    const qint64 elapsedUs = now - createdAt;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (elapsedUs < 0 || minutes < 1) return texts.get(u"just_now");
    if (minutes < 60) return countedText(texts, QStringLiteral("age_minutes"), minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return countedText(texts, QStringLiteral("age_hours"), hours);
    const qint64 days = hours / 24;
    if (days < 7) return countedText(texts, QStringLiteral("age_days"), days);
    return texts.language().locale().toString(createdAt.toLocal().date(), texts.get(u"date_month_day_format"));
}

} // namespace lirune
