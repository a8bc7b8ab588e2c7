/*
 * Reads and writes the content of a message and its media, voice, file and contact parts.
 * MessageContent delegates each part to that part's own fromJson and toJson, so a new key belongs
 * in both functions of its type. Optional values that are not set stay out of the written JSON,
 * while plain ones are written even when zero or empty.
 */
#include "core/services/api/models/message_content.h"

#include "core/services/api/models/wire_reading.h"

#include <type_traits>

namespace lirune {

namespace {

// Leaves the key out when there is no value, instead of writing null; a text that is set but empty
// is still written. QString needs toStd first, and other types are assigned directly. The choice
// is made at compile time, so each instantiation contains only the branch its type supports.
template <class T>
void putIfSet(Json &out, const char *key, const std::optional<T> &value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, QString>) out[key] = toStd(*value);
    else out[key] = *value;
}

// Reads a nested object with T's own reader, so T needs a static fromJson. An empty result means
// the reader gave no object for the key; errors inside the object pass through to the caller.
template <class T>
std::optional<T> part(const JsonReader &r, const char *key) {
    if (const Json *v = r.object(key)) return T::fromJson(*v);
    return std::nullopt;
}

} // namespace

MediaInfo MediaInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    MediaInfo m;
    m.url = r.text("url");
    m.thumbnail = r.textOrNull("thumbnail");
    // The OrNull reads keep a missing measure apart from a real 0, so toJson can omit the first
    // and write the second.
    m.width = r.integerOrNull("width");
    m.height = r.integerOrNull("height");
    m.duration = r.integerOrNull("duration");
    m.size = r.integer("size");
    m.mimeType = r.text("mime_type");
    return m;
}

Json MediaInfo::toJson() const {
    Json out = Json::object();
    out["url"] = toStd(url);
    putIfSet(out, "thumbnail", thumbnail);
    putIfSet(out, "width", width);
    putIfSet(out, "height", height);
    putIfSet(out, "duration", duration);
    out["size"] = size;
    out["mime_type"] = toStd(mimeType);
    return out;
}

FileInfo FileInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    FileInfo f;
    f.url = r.text("url");
    f.name = r.text("name");
    f.size = r.integer("size");
    f.mimeType = r.text("mime_type");
    return f;
}

Json FileInfo::toJson() const {
    Json out = Json::object();
    out["url"] = toStd(url);
    out["name"] = toStd(name);
    out["size"] = size;
    out["mime_type"] = toStd(mimeType);
    return out;
}

VoiceInfo VoiceInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    VoiceInfo v;
    v.url = r.text("url");
    v.duration = r.integer("duration");
    v.size = r.integer("size");
    return v;
}

Json VoiceInfo::toJson() const {
    Json out = Json::object();
    out["url"] = toStd(url);
    out["duration"] = duration;
    out["size"] = size;
    return out;
}

ContactCardInfo ContactCardInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    ContactCardInfo c;
    c.userId = r.text("user_id");
    c.nickname = r.text("nickname");
    c.username = r.textOrNull("username");
    // Kept as received, unlike avatars read through wire::mediaPath, so toJson writes back the
    // same text.
    c.avatar = r.textOrNull("avatar");
    c.bio = r.textOrNull("bio");
    c.nicknameColor = r.textOrNull("nickname_color");
    c.emojiAvatar = r.textOrNull("emoji_avatar");
    return c;
}

Json ContactCardInfo::toJson() const {
    Json out = Json::object();
    out["user_id"] = toStd(userId);
    out["nickname"] = toStd(nickname);
    putIfSet(out, "username", username);
    putIfSet(out, "avatar", avatar);
    putIfSet(out, "bio", bio);
    putIfSet(out, "nickname_color", nicknameColor);
    putIfSet(out, "emoji_avatar", emojiAvatar);
    return out;
}

MessageContent MessageContent::fromJson(const Json &json) {
    const JsonReader r(json);
    MessageContent c;
    c.text = r.textOrNull("text");
    c.media = part<MediaInfo>(r, "media");
    // objectList gives an empty list for a missing key too, so the array is tested first. A
    // missing "medias" stays unset, while [] becomes a set, empty list that toJson writes out
    // again.
    if (r.array("medias")) c.medias = wire::objectList<MediaInfo>(r, "medias");
    c.voice = part<VoiceInfo>(r, "voice");
    c.file = part<FileInfo>(r, "file");
    c.contact = part<ContactCardInfo>(r, "contact");
    return c;
}

Json MessageContent::toJson() const {
    Json out = Json::object();
    putIfSet(out, "text", text);
    if (media) out["media"] = media->toJson();
    if (medias) {
        // Starts as an array because a default Json is null, and an empty album would then be
        // written as null instead of [].
        Json list = Json::array();
        for (const MediaInfo &m : *medias) list.push_back(m.toJson());
        out["medias"] = std::move(list);
    }
    if (voice) out["voice"] = voice->toJson();
    if (file) out["file"] = file->toJson();
    if (contact) out["contact"] = contact->toJson();
    return out;
}

} // namespace lirune
