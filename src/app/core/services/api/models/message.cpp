/*
 * Turns server JSON into messages with their quotes and reactions, and writes a quote back to
 * JSON. Message::fromJson hands nested objects to the readers of their own types and catches
 * nothing, so one bad nested value abandons the whole message.
 */
#include "core/services/api/models/message.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

ReplyInfo ReplyInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    ReplyInfo i;
    i.msgId = r.text("msg_id");
    i.senderId = r.text("sender_id");
    i.senderName = r.text("sender_name");
    i.content = r.text("content");
    return i;
}

Json ReplyInfo::toJson() const {
    Json out = Json::object();
    out["msg_id"] = toStd(msgId);
    out["sender_id"] = toStd(senderId);
    out["sender_name"] = toStd(senderName);
    out["content"] = toStd(content);
    return out;
}

ReactionInfo ReactionInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    ReactionInfo i;
    i.emoji = r.text("emoji");
    i.userId = r.text("user_id");
    i.userName = r.text("user_name");
    // Without a time in the JSON this is the moment of reading, so reading the same reaction twice
    // can give two different times.
    i.createdAt = wire::timeOrNow(r, "created_at");
    return i;
}

Message Message::fromJson(const Json &json) {
    const JsonReader r(json);
    Message m;
    m.id = r.idText("id");
    m.msgId = r.text("msg_id");
    m.clientMsgId = r.text("client_msg_id");
    m.chatId = r.text("chat_id");
    m.seq = r.integer("seq");
    m.senderId = r.text("sender_id");
    m.senderName = r.text("sender_name");
    m.senderAvatar = wire::mediaPath(r, "sender_avatar");
    m.senderNicknameColor = r.textOrNull("sender_nickname_color");
    m.senderEmojiAvatar = r.textOrNull("sender_emoji_avatar");
    m.type = r.integer("type", 1);
    // Without a content object the message keeps a default MessageContent, in which no part is
    // set.
    if (const Json *content = r.object("content")) m.content = MessageContent::fromJson(*content);
    if (const Json *reply = r.object("reply_to")) m.replyTo = ReplyInfo::fromJson(*reply);
    m.reactions = wire::objectList<ReactionInfo>(r, "reactions");
    m.status = r.integer("status", 1);
    m.isRevoked = r.boolean("is_revoked");
    m.isEdited = r.boolean("is_edited");
    m.createdAt = wire::timeOrNow(r, "created_at");
    // Left empty when absent, unlike the creation time, because a filled-in time would look like
    // an edit.
    m.editedAt = r.time("edited_at");
    if (const Json *mentions = r.array("mentions")) {
        // The elements need their own check, since the reader is only asked for an array: ["a", 5]
        // is refused at the 5.
        for (const Json &e : *mentions) {
            if (!e.is_string()) JsonReader::fail("mentions", "list of texts");
        }
    }
    return m;
}

} // namespace lirune
