/*
 * Describes a ChatModel record to the storage layer, as a list of stored properties and indexes,
 * and builds the typed condition and sort that queries on chats use. Each builder looks its
 * property up by name in that schema once, then pairs the number with an operation or a direction.
 */
#include "core/services/storage/models/chat_model.h"

#include "core/async/scheduler.h"
#include "core/services/storage/record_schema.h"

namespace lirune {

// Has to equal the number of MessageType enumerators, 11 from text (0) to call (10), so a new kind
// needs this raised with it.
template <>
inline constexpr int kEnumValueCount<MessageType> = 11;
template <>
inline constexpr int kEnumValueCount<ChatType> = 3;

ChatModel::ChatModel() {
    // The clock is read once, so a new record starts with both times exactly equal. The
    // StoredRecordTag constructor bypasses this.
    createdAt = scheduler().now();
    updatedAt = createdAt;
}

template <>
const RecordSchema<ChatModel> &recordSchema<ChatModel>() {
    using M = ChatModel;
    static const RecordSchema<ChatModel> schema{
        "ChatModel",
        {
            property<&M::avatar>("avatar"),
            property<&M::createdAt>("createdAt"),
            property<&M::draft>("draft"),
            property<&M::id>("id"),
            property<&M::isArchived>("isArchived"),
            property<&M::isMuted>("isMuted"),
            property<&M::isPinned>("isPinned"),
            property<&M::lastMessage>("lastMessage"),
            property<&M::lastMessageSender>("lastMessageSender"),
            property<&M::lastMessageTime>("lastMessageTime"),
            property<&M::lastMessageType>("lastMessageType"),
            property<&M::memberCount>("memberCount"),
            property<&M::name>("name"),
            property<&M::peerUserId>("peerUserId"),
            property<&M::type>("type"),
            property<&M::unreadCount>("unreadCount"),
            property<&M::updatedAt>("updatedAt"),
        },
        {
            {"id", {"id"}, true},
            {"lastMessageTime", {"lastMessageTime"}, false},
            {"isPinned", {"isPinned"}, false},
            {"updatedAt", {"updatedAt"}, false},
        },
    };
    return schema;
}

QueryCondition<ChatModel> ChatModelQueryFilter::idEqualTo(const QString &id) {
    static const int n = recordSchema<ChatModel>().propertyNumber("id");
    return {n, QueryOp::Equal, id};
}

QuerySort<ChatModel> ChatModelQuerySortBy::sortByLastMessageTimeDesc() {
    static const int n = recordSchema<ChatModel>().propertyNumber("lastMessageTime");
    return {n, true};
}

} // namespace lirune
