#include "core/services/api/models/chat.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

Chat Chat::fromJson(const Json &json) {
    const JsonReader r(json);
    Chat c;
    c.id = r.idText("id");
    c.uuid = r.text("uuid");
    if (const auto code = r.integerOrNull("type")) {
        const auto type = chatTypeFromCode(*code);
        if (!type) JsonReader::fail("type", "chat type 1, 2 or 3");
        c.type = *type;
    }
    c.name = r.textOrNull("name");
    c.avatar = wire::mediaPath(r, "avatar");
    c.description = r.textOrNull("description");
    c.memberCount = r.integer("member_count");
    c.onlineCount = r.integer("online_count");
    c.myRole = r.integer("my_role");
    c.pendingRequest = r.boolean("pending_request");
    c.isPublic = r.boolean("is_public");
    c.status = r.integer("status");
    c.inviteLink = r.textOrNull("invite_link");
    c.username = r.textOrNull("username");
    c.targetUserId = r.textOrNull("target_user_id");
    c.emojiAvatar = r.textOrNull("emoji_avatar");
    c.nicknameColor = r.textOrNull("nickname_color");
    c.canSendMessage = r.boolean("can_send_message", true);
    c.canSendMedia = r.boolean("can_send_media", true);
    c.canSendLinks = r.boolean("can_send_links", true);
    c.canAddMembers = r.boolean("can_add_members");
    c.canPinMessages = r.boolean("can_pin_messages");
    c.joinApproval = r.boolean("join_approval");
    c.createdAt = wire::timeOrNow(r, "created_at");
    // "owner_id" is an id text, which any value satisfies; it is not kept.
    return c;
}

} // namespace lirune
