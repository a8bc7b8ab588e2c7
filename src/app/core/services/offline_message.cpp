/*
 * Converts a queue entry to and from the JSON object that the offline queue persists as text.
 * Writing puts null for absent optional values; reading insists on the identifying fields and
 * throws otherwise, while an unusable owner or quote is tolerated. The queue's load catches the
 * throw and skips only that entry.
 */
#include "core/services/offline_message.h"

#include "core/json/json_reader.h"

namespace lirune {

Json OfflineMessage::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["chatId"] = toStd(chatId);
    // Stored as the enum's number, voice being 4, so reordering the enumerators would change the
    // meaning of entries already on disk.
    j["type"] = int(type);
    j["content"] = jsonOrNull(content);
    j["localPath"] = jsonOrNull(localPath);
    j["width"] = jsonOrNull(width);
    j["height"] = jsonOrNull(height);
    j["duration"] = jsonOrNull(duration);
    j["fileName"] = jsonOrNull(fileName);
    j["createdAt"] = toStd(createdAt.toIsoLocal());
    j["retryCount"] = retryCount;
    if (!ownerId.isEmpty()) j["ownerId"] = toStd(ownerId);
    if (replyTo) {
        Json reply = Json::object();
        reply["msgId"] = toStd(replyTo->msgId);
        reply["senderName"] = toStd(replyTo->senderName);
        reply["content"] = toStd(replyTo->content);
        j["replyTo"] = std::move(reply);
    }
    return j;
}

OfflineMessage OfflineMessage::fromJson(const Json &json) {
    const JsonReader r(json);
    OfflineMessage m;
    if (!r.has("id") || !r.has("chatId") || !r.has("createdAt") || !r.has("type")) {
        throw JsonReadError("offline message lacks id, chatId, createdAt or type");
    }
    m.id = r.text("id");
    m.chatId = r.text("chatId");
    const qint64 type = r.integer("type");
    // Checked before the cast: 0 to 4 pass, while 5 or -1 throws instead of producing a value
    // outside the enum.
    if (type < 0 || type > int(OfflineMessageType::voice)) throw JsonReadError("unknown offline message type");
    m.type = OfflineMessageType(type);
    m.content = r.textOrNull("content");
    m.localPath = r.textOrNull("localPath");
    m.width = r.integerOrNull("width");
    m.height = r.integerOrNull("height");
    m.duration = r.integerOrNull("duration");
    m.fileName = r.textOrNull("fileName");
    m.createdAt = *r.time("createdAt");
    // A missing count starts the entry at zero tries.
    m.retryCount = r.integer("retryCount", 0);
    // Tolerant: an unreadable owner counts as unknown.
    if (const Json *owner = r.get("ownerId"); owner && owner->is_string()) m.ownerId = fromStd(owner->get<std::string>());
    // Tolerant too: a quote without a usable id is left out, the text still goes.
    if (const Json *reply = r.get("replyTo"); reply && reply->is_object()) {
        // A missing or non-string member reads as empty, so a quote with only senderName is
        // dropped below for its empty msgId.
        const auto field = [reply](const char *key) {
            const auto it = reply->find(key);
            return it != reply->end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
        };
        OfflineReply quote{field("msgId"), field("senderName"), field("content")};
        if (!quote.msgId.isEmpty()) m.replyTo = std::move(quote);
    }
    return m;
}

} // namespace lirune
