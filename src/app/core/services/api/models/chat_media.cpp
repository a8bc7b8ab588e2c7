#include "core/services/api/models/chat_media.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

namespace {

// A text key made absolute, or null when absent.
std::optional<QString> absolute(const JsonReader &r, const char *key) {
    auto v = r.textOrNull(key);
    if (v) return ApiConfig::getMediaUrl(*v);
    return v;
}

// The first of the two text keys that is present.
std::optional<QString> textOf(const JsonReader &r, const char *key, const char *fallback) {
    if (auto v = r.textOrNull(key)) return v;
    return r.textOrNull(fallback);
}

// The URL of a part when the part is there and has one, else the content's own.
std::optional<QString> partUrl(const Json &content, const char *partKey) {
    const JsonReader c(content);
    if (const Json *part = c.object(partKey)) {
        if (auto u = absolute(JsonReader(*part), "url")) return u;
    }
    return absolute(c, "url");
}

} // namespace

std::optional<QString> ChatMediaItem::mediaUrl() const {
    const JsonReader c(content);
    if (const Json *media = c.object("media")) {
        const JsonReader m(*media);
        if (auto u = absolute(m, "url")) return u;
        if (auto t = absolute(m, "thumbnail")) return t;
    }
    if (auto u = absolute(c, "url")) return u;
    return absolute(c, "thumbnail");
}

std::optional<QString> ChatMediaItem::thumbnailUrl() const {
    const JsonReader c(content);
    if (const Json *media = c.object("media")) {
        if (auto t = absolute(JsonReader(*media), "thumbnail")) return t;
    }
    if (auto t = absolute(c, "thumbnail")) return t;
    return mediaUrl();
}

std::optional<QString> ChatMediaItem::fileUrl() const { return partUrl(content, "file"); }

std::optional<QString> ChatMediaItem::voiceUrl() const { return partUrl(content, "voice"); }

std::optional<qint64> ChatMediaItem::duration() const {
    const JsonReader c(content);
    if (const Json *voice = c.object("voice")) return JsonReader(*voice).integerOrNull("duration");
    if (const Json *media = c.object("media")) return JsonReader(*media).integerOrNull("duration");
    return c.integerOrNull("duration");
}

std::optional<qint64> ChatMediaItem::fileSize() const {
    const JsonReader c(content);
    if (const Json *file = c.object("file")) return JsonReader(*file).integerOrNull("size");
    return c.integerOrNull("size");
}

std::optional<QString> ChatMediaItem::fileName() const {
    const JsonReader c(content);
    if (const Json *file = c.object("file")) return textOf(JsonReader(*file), "name", "filename");
    return textOf(c, "name", "filename");
}

std::optional<QString> ChatMediaItem::text() const { return JsonReader(content).textOrNull("text"); }

ChatMediaItem ChatMediaItem::fromJson(const Json &json) {
    const JsonReader r(json);
    ChatMediaItem i;
    i.id = r.idText("id");
    i.senderName = r.textOrNull("sender_name");
    i.type = r.integer("type", 1);
    if (const Json *content = r.object("content")) i.content = *content;
    i.createdAt = wire::timeOrNow(r, "created_at");
    r.text("chat_id"); // checked for their kinds, not kept
    r.text("sender_id");
    r.textOrNull("sender_avatar");
    return i;
}

ChatMediaResult ChatMediaResult::fromJson(const Json &json) {
    const JsonReader r(json);
    ChatMediaResult m;
    m.list = wire::objectList<ChatMediaItem>(r, "list");
    m.total = r.integer("total");
    r.integer("page", 1); // checked for their kinds, not kept
    r.integer("limit", 20);
    return m;
}

} // namespace lirune
