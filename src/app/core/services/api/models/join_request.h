#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

// A pending request to join a group or channel. Read-only once built.
struct JoinRequest {
    QString id; // the request id of the review request
    QString userId;
    QString nickname;
    std::optional<QString> username;
    std::optional<QString> avatar; // as the server sent it (not made absolute)
    Timestamp createdAt;

    // Throws JsonReadError on a value of the wrong kind.
    static JoinRequest fromJson(const Json &json);
};

} // namespace lirune
