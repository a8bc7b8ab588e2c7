#pragma once

#include "core/json/timestamp.h"
#include "core/services/storage/local_query.h"
#include "core/utils/hash.h"

#include <QString>
#include <optional>

namespace lirune {

// One user as the contact list last held it, kept in the collection "UserModel".
struct UserModel {
    UserModel();
    explicit UserModel(StoredRecordTag) {}

    QString id;
    QString username;
    std::optional<QString> nickname;
    std::optional<QString> phone;
    std::optional<QString> avatar;
    std::optional<QString> bio;
    bool isOnline = false;
    std::optional<Timestamp> lastSeen;
    bool isContact = false;
    bool isBlocked = false; // reserved: always stored false
    Timestamp createdAt;
    Timestamp updatedAt;

    qint64 recordId() const { return fastHash(id); }
    bool operator==(const UserModel &) const = default;
};

struct UserModelQueryFilter {
    static QueryCondition<UserModel> isContactEqualTo(bool value);
};

} // namespace lirune
