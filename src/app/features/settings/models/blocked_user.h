#pragma once

#include "core/json/json.h"

#include <QString>
#include <optional>

namespace lirune {

// One user the signed-in user has blocked, as GET /user/blocked lists it.
struct BlockedUser {
    QString id;
    QString userId;   // "user_id", else "blocked_user_id"; "" when neither
    QString username;
    QString nickname; // "nickname", else "username"
    std::optional<QString> avatar;

    // Throws JsonReadError when username, nickname or avatar is present but
    // not text (the whole list then fails to load).
    static BlockedUser fromJson(const Json &json);
    bool operator==(const BlockedUser &) const = default;
};

} // namespace lirune
