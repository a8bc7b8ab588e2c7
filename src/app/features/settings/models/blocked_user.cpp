#include "features/settings/models/blocked_user.h"

#include "core/json/json_reader.h"

namespace lirune {

BlockedUser BlockedUser::fromJson(const Json &json) {
    const JsonReader r(json);
    BlockedUser u;
    u.id = r.idText("id");
    u.userId = r.has("user_id") ? r.idText("user_id") : r.idText("blocked_user_id");
    u.username = r.text("username");
    u.nickname = r.has("nickname") ? r.text("nickname") : u.username;
    u.avatar = r.textOrNull("avatar");
    return u;
}

} // namespace lirune
