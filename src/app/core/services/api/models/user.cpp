/*
 * Reads the account from server JSON and writes it back under the same key names. Times are
 * written in the local ISO form, and unset optional values become null instead of being left out.
 */
#include "core/services/api/models/user.h"

#include "core/async/scheduler.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"

namespace lirune {

User User::fromJson(const Json &json) {
    const JsonReader r(json);
    User u;
    u.id = r.idText("id");
    u.uuid = r.text("uuid");
    u.username = r.text("username");
    u.nickname = r.text("nickname");
    u.phone = r.textOrNull("phone");
    u.avatar = r.textOrNull("avatar");
    // An empty avatar is left empty, as a URL built from it would point to no picture. toJson
    // later writes the absolute URL, not the path received.
    if (u.avatar && !u.avatar->isEmpty()) u.avatar = ApiConfig::getMediaUrl(*u.avatar);
    u.bio = r.textOrNull("bio");
    u.status = r.integer("status", 1);
    u.lastSeen = r.time("last_seen");
    // A missing time becomes the scheduler's current time, so two users read from the same JSON
    // can compare unequal.
    u.createdAt = r.time("created_at").value_or(scheduler().now());
    u.emojiAvatar = r.textOrNull("emoji_avatar");
    u.nicknameColor = r.textOrNull("nickname_color");
    return u;
}

Json User::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["uuid"] = toStd(uuid);
    j["username"] = toStd(username);
    j["nickname"] = toStd(nickname);
    j["phone"] = jsonOrNull(phone);
    j["avatar"] = jsonOrNull(avatar);
    j["bio"] = jsonOrNull(bio);
    j["status"] = status;
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    j["last_seen"] = lastSeen ? Json(toStd(lastSeen->toIsoLocal())) : Json(nullptr);
    j["created_at"] = toStd(createdAt.toIsoLocal());
    return j;
}

} // namespace lirune
