#pragma once

#include "core/json/json.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

// The signed-in account as the server describes it. `id` is the numeric id
// as text, `uuid` the account's stable identifier.
struct User {
    QString id;
    QString uuid;
    QString username;
    QString nickname;
    std::optional<QString> phone;
    std::optional<QString> avatar; // absolute URL
    std::optional<QString> bio;
    qint64 status = 1;
    std::optional<Timestamp> lastSeen;
    Timestamp createdAt;
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;

    // Throws JsonReadError on a value of the wrong kind.
    static User fromJson(const Json &json);
    // "id", "uuid", "username", "nickname", "phone", "avatar", "bio", "status",
    // "last_seen", "created_at" in this order.
    Json toJson() const;

    bool operator==(const User &) const = default;
};

} // namespace lirune
