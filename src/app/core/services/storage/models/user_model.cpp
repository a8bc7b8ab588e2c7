/*
 * Gives the storage layer the properties and indexes of a UserModel record and builds the
 * condition that selects users by their contact flag. The schema is made on first use, and the
 * condition takes its property number from it.
 */
#include "core/services/storage/models/user_model.h"

#include "core/async/scheduler.h"
#include "core/services/storage/record_schema.h"

namespace lirune {

UserModel::UserModel() {
    // One clock reading serves both times, so a new user has createdAt equal to updatedAt.
    createdAt = scheduler().now();
    updatedAt = createdAt;
}

template <>
const RecordSchema<UserModel> &recordSchema<UserModel>() {
    using M = UserModel;
    static const RecordSchema<UserModel> schema{
        "UserModel",
        {
            property<&M::avatar>("avatar"),
            property<&M::bio>("bio"),
            property<&M::createdAt>("createdAt"),
            property<&M::id>("id"),
            property<&M::isBlocked>("isBlocked"),
            property<&M::isContact>("isContact"),
            property<&M::isOnline>("isOnline"),
            property<&M::lastSeen>("lastSeen"),
            property<&M::nickname>("nickname"),
            property<&M::phone>("phone"),
            property<&M::updatedAt>("updatedAt"),
            property<&M::username>("username"),
        },
        {
            {"id", {"id"}, true},
            {"username", {"username"}, false},
            {"phone", {"phone"}, false},
        },
    };
    return schema;
}

QueryCondition<UserModel> UserModelQueryFilter::isContactEqualTo(bool value) {
    static const int n = recordSchema<UserModel>().propertyNumber("isContact");
    // The flag is compared as an integer, 1 for true and 0 for false.
    return {n, QueryOp::Equal, qint64(value ? 1 : 0)};
}

} // namespace lirune
