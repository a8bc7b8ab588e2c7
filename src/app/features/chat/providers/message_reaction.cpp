/*
 * Converts a reaction to and from JSON, using the same four keys both ways so that a written
 * reaction can be read back.
 */
#include "features/chat/providers/message_reaction.h"

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"

namespace lirune {

MessageReaction MessageReaction::fromJson(const Json &json) {
    const JsonReader r(json);
    MessageReaction out;
    out.emoji = r.text("emoji");
    out.userId = r.text("user_id");
    out.userName = r.text("user_name");
    const QString created = r.text("created_at");
    // The fallback is the moment of reading, so two reads of the same unparsable text can give
    // reactions that compare unequal.
    out.createdAt = Timestamp::parseIso8601(created).value_or(scheduler().now());
    return out;
}

Json MessageReaction::toJson() const {
    Json out = Json::object();
    out["emoji"] = toStd(emoji);
    out["user_id"] = toStd(userId);
    out["user_name"] = toStd(userName);
    out["created_at"] = toStd(createdAt.toIsoUtc());
    return out;
}

} // namespace lirune
