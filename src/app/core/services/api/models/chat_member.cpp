/*
 * Builds member records and mute states from server JSON, and picks the name to show for a member.
 * Both readers take the mute flag and its end time separately, so neither value is checked against
 * the other.
 */
#include "core/services/api/models/chat_member.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

// Only an empty nickname falls back; one made of spaces is shown as it is.
QString ChatMember::displayName() const { return nickname.isEmpty() ? username : nickname; }

ChatMember ChatMember::fromJson(const Json &json) {
    const JsonReader r(json);
    ChatMember m;
    m.userId = r.text("user_id");
    m.username = r.text("username");
    m.nickname = r.text("nickname");
    m.avatar = wire::mediaPath(r, "avatar");
    m.role = r.integer("role", 1);
    m.isOnline = r.boolean("is_online");
    m.isMuted = r.boolean("is_muted");
    m.muteEndTime = r.time("mute_end_time");
    m.nicknameColor = r.textOrNull("nickname_color");
    m.emojiAvatar = r.textOrNull("emoji_avatar");
    return m;
}

MuteStatus MuteStatus::fromJson(const Json &json) {
    const JsonReader r(json);
    MuteStatus s;
    s.isMuted = r.boolean("is_muted");
    s.muteEndTime = r.time("mute_end_time");
    return s;
}

} // namespace lirune
