#include "core/services/api/models/join_request.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

JoinRequest JoinRequest::fromJson(const Json &json) {
    const JsonReader r(json);
    JoinRequest j;
    j.id = r.idText("id");
    j.userId = r.text("user_id");
    j.nickname = r.text("nickname");
    j.username = r.textOrNull("username");
    j.avatar = r.textOrNull("avatar");
    j.createdAt = wire::timeOrNow(r, "created_at");
    r.textOrNull("message"); // the applicant's note: checked for its kind, not kept
    return j;
}

} // namespace lirune
