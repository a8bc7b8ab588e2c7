/*
 * Fills the four totals of a chat's shared items from one JSON object; the first value of the
 * wrong kind ends the read.
 */
#include "core/services/api/models/chat_media_counts.h"

#include "core/json/json_reader.h"

namespace lirune {

ChatMediaCounts ChatMediaCounts::fromJson(const Json &json) {
    const JsonReader r(json);
    ChatMediaCounts c;
    c.media = r.integer("media");
    c.file = r.integer("file");
    c.link = r.integer("link");
    c.voice = r.integer("voice");
    return c;
}

} // namespace lirune
