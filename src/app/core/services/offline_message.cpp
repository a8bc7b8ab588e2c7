#include "core/services/offline_message.h"

#include "core/json/json_reader.h"

namespace lirune {
namespace {
template <typename T>
Json orNull(const std::optional<T> &v) {
    if (!v) return Json(nullptr);
    if constexpr (std::is_same_v<T, QString>) return Json(toStd(*v));
    else return Json(*v);
}
} // namespace

Json OfflineMessage::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["chatId"] = toStd(chatId);
    j["type"] = int(type);
    j["content"] = orNull(content);
    j["localPath"] = orNull(localPath);
    j["width"] = orNull(width);
    j["height"] = orNull(height);
    j["duration"] = orNull(duration);
    j["fileName"] = orNull(fileName);
    j["createdAt"] = toStd(createdAt.toIsoLocal());
    j["retryCount"] = retryCount;
    if (!ownerId.isEmpty()) j["ownerId"] = toStd(ownerId);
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
    if (type < 0 || type > int(OfflineMessageType::voice)) throw JsonReadError("unknown offline message type");
    m.type = OfflineMessageType(type);
    m.content = r.textOrNull("content");
    m.localPath = r.textOrNull("localPath");
    m.width = r.integerOrNull("width");
    m.height = r.integerOrNull("height");
    m.duration = r.integerOrNull("duration");
    m.fileName = r.textOrNull("fileName");
    m.createdAt = *r.time("createdAt");
    m.retryCount = r.integer("retryCount", 0);
    // Tolerant: an unreadable owner counts as unknown.
    if (const Json *owner = r.get("ownerId"); owner && owner->is_string()) m.ownerId = fromStd(owner->get<std::string>());
    return m;
}

} // namespace lirune
