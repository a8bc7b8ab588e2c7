/*
 * Reads the hits of an in-chat search, keeping each hit's content as raw JSON. The text is looked
 * up only when text() is called, so a "text" of the wrong kind passes fromJson and throws later,
 * where the hit is shown.
 */
#include "core/services/api/models/search_message.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

QString SearchMessageItem::text() const { return JsonReader(content).text("text"); }

SearchMessageItem SearchMessageItem::fromJson(const Json &json) {
    const JsonReader r(json);
    SearchMessageItem i;
    i.id = r.idText("id");
    i.senderId = r.text("sender_id");
    i.senderName = r.textOrNull("sender_name");
    i.senderAvatar = r.textOrNull("sender_avatar");
    // Without a content object the default empty one stays, and text() then gives "".
    if (const Json *content = r.object("content")) i.content = *content;
    i.createdAt = wire::timeOrNow(r, "created_at");
    r.text("chat_id"); // checked for their kinds, not kept
    r.integer("type", 1);
    return i;
}

SearchMessageResult SearchMessageResult::fromJson(const Json &json) {
    const JsonReader r(json);
    SearchMessageResult s;
    s.list = wire::objectList<SearchMessageItem>(r, "list");
    r.integer("total"); // checked for its kind, not kept
    return s;
}

} // namespace lirune
