/*
 * Fills one row of the chat list from server JSON. Ids are held as text, optional values stay
 * empty when the server gives none, and apart from the sender id, codes are passed on without
 * judging their value.
 */
#include "core/services/api/models/user_chat.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

UserChat UserChat::fromJson(const Json &json) {
    const JsonReader r(json);
    UserChat c;
    c.id = r.idText("id");
    c.chatId = r.idText("chat_id");
    c.targetId = r.idTextOrNull("target_id");
    c.targetUuid = r.idTextOrNull("target_uuid");
    c.lastMsgText = r.textOrNull("last_msg_text");
    c.lastMsgTime = r.time("last_msg_time");
    c.lastMsgType = r.integerOrNull("last_msg_type");
    c.lastMsgSender = r.textOrNull("last_msg_sender");
    c.lastMsgSenderId = r.idTextOrNull("last_msg_sender_id");
    // Must follow the read above: a sender id of 0 arrives here as the text "0" and is cleared,
    // while "10" is kept.
    if (c.lastMsgSenderId == QLatin1String("0")) c.lastMsgSenderId.reset();
    c.unreadCount = r.integer("unread_count");
    c.isPinned = r.boolean("is_pinned");
    c.isMuted = r.boolean("is_muted");
    c.name = r.textOrNull("name");
    c.avatar = wire::mediaPath(r, "avatar");
    // A code such as 7 is kept here; chatTypeFromCode is what turns it into nothing.
    c.type = r.integerOrNull("type");
    c.memberCount = r.integer("member_count");
    c.status = r.integer("status");
    c.emojiAvatar = r.textOrNull("emoji_avatar");
    c.nicknameColor = r.textOrNull("nickname_color");
    r.boolean("is_archived"); // checked for its kind, not kept
    return c;
}

} // namespace lirune
