#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

struct UserModel;

// What ContactItem::copyWith replaces: each field that is set.
struct ContactItemChanges {
    std::optional<QString> name;
    std::optional<QString> username;
    std::optional<QString> avatar;
    std::optional<QString> bio;
    std::optional<bool> isOnline;
    std::optional<Timestamp> lastSeen;
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;
};

// One contact of the signed-in user. Immutable.
struct ContactItem {
    QString id; // the numeric id as text; empty when the server gave none
    std::optional<QString> uuid;
    QString name;
    std::optional<QString> username;
    std::optional<QString> avatar; // absolute when it came from the server
    std::optional<QString> phone;
    std::optional<QString> bio;
    bool isOnline = false;
    std::optional<Timestamp> lastSeen;
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;

    ContactItem copyWith(const ContactItemChanges &changes) const;
    bool operator==(const ContactItem &) const = default;

    // A user object of GET /contact/list. Throws JsonReadError on a value of
    // the wrong kind or a "last_seen" that does not parse.
    static ContactItem fromJson(const Json &json);
    // A stored user record: its id doubles as the uuid (the record keeps none).
    static ContactItem fromUserModel(const UserModel &record);
    // The stored record of this contact, stamped `now`.
    UserModel toUserModel(Timestamp now) const;
};

size_t qHash(const ContactItem &item, size_t seed = 0);

} // namespace lirune
