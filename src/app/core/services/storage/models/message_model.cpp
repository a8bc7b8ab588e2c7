/*
 * Gives the storage layer the schema of a MessageModel record and turns typed arguments into query
 * conditions and a sort over it. Each builder resolves its property name to a number through the
 * schema, keeps that number for later calls, and converts its argument to the stored form: text as
 * it is, times, enums and flags as integers.
 */
#include "core/services/storage/models/message_model.h"

#include "core/async/scheduler.h"
#include "core/services/storage/record_schema.h"

namespace lirune {

// Counts MsgType from text (0) to transfer (14). MessageType of the chat row numbers its kinds
// differently: location is 8 here but 7 there, so a plain cast between the two enums changes the
// meaning.
template <>
inline constexpr int kEnumValueCount<MsgType> = 15;
template <>
inline constexpr int kEnumValueCount<MsgStatus> = 5;

MessageModel::MessageModel() { createdAt = scheduler().now(); }

template <>
const RecordSchema<MessageModel> &recordSchema<MessageModel>() {
    using M = MessageModel;
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid and the numbers the builders cache keep matching it.
    static const RecordSchema<MessageModel> schema{
        "MessageModel",
        {
            property<&M::chatId>("chatId"),
            property<&M::clientMsgId>("clientMsgId"),
            property<&M::contactAvatar>("contactAvatar"),
            property<&M::contactName>("contactName"),
            property<&M::contactUserId>("contactUserId"),
            property<&M::contactUsername>("contactUsername"),
            property<&M::content>("content"),
            property<&M::createdAt>("createdAt"),
            property<&M::editedAt>("editedAt"),
            property<&M::fileName>("fileName"),
            property<&M::forwardFrom>("forwardFrom"),
            property<&M::id>("id"),
            property<&M::isDeleted>("isDeleted"),
            property<&M::isOutgoing>("isOutgoing"),
            property<&M::isRead>("isRead"),
            property<&M::localPath>("localPath"),
            property<&M::mediaDuration>("mediaDuration"),
            property<&M::mediaHeight>("mediaHeight"),
            property<&M::mediaSize>("mediaSize"),
            property<&M::mediaWidth>("mediaWidth"),
            property<&M::reactions>("reactions"),
            property<&M::remoteUrl>("remoteUrl"),
            property<&M::replyToId>("replyToId"),
            property<&M::replyToPreview>("replyToPreview"),
            property<&M::senderAvatar>("senderAvatar"),
            property<&M::senderEmojiAvatar>("senderEmojiAvatar"),
            property<&M::senderId>("senderId"),
            property<&M::senderName>("senderName"),
            property<&M::senderNicknameColor>("senderNicknameColor"),
            property<&M::seq>("seq"),
            property<&M::status>("status"),
            property<&M::thumbnail>("thumbnail"),
            property<&M::type>("type"),
        },
        {
            {"id", {"id"}, true},
            {"chatId_createdAt", {"chatId", "createdAt"}, false},
            {"senderId", {"senderId"}, false},
            {"createdAt", {"createdAt"}, false},
        },
    };
    return schema;
}

namespace {
// The name has to be spelled as in the property list above. Callers keep the result in a
// function-local static, so the lookup by name happens once for each builder.
int messageProperty(const char *name) { return recordSchema<MessageModel>().propertyNumber(name); }
} // namespace

QueryCondition<MessageModel> MessageModelQueryFilter::chatIdEqualTo(const QString &chatId) {
    static const int n = messageProperty("chatId");
    return {n, QueryOp::Equal, chatId};
}

QueryCondition<MessageModel> MessageModelQueryFilter::idEqualTo(const QString &id) {
    static const int n = messageProperty("id");
    return {n, QueryOp::Equal, id};
}

QueryCondition<MessageModel> MessageModelQueryFilter::createdAtLessThan(Timestamp time) {
    static const int n = messageProperty("createdAt");
    // Times compare as whole microseconds: with a bound of 5000, a message at 4999 matches and one
    // at 5000 does not.
    return {n, QueryOp::Less, time.micros()};
}

QueryCondition<MessageModel> MessageModelQueryFilter::contentContains(const QString &text) {
    static const int n = messageProperty("content");
    return {n, QueryOp::ContainsIgnoreCase, text};
}

QueryCondition<MessageModel> MessageModelQueryFilter::typeEqualTo(MsgType type) {
    static const int n = messageProperty("type");
    // The enumerator's position is what gets compared, gif as 7 for example, so inserting a kind
    // in the middle of MsgType would make this match other rows already stored.
    return {n, QueryOp::Equal, qint64(type)};
}

QueryCondition<MessageModel> MessageModelQueryFilter::isDeletedEqualTo(bool deleted) {
    static const int n = messageProperty("isDeleted");
    return {n, QueryOp::Equal, qint64(deleted ? 1 : 0)};
}

QuerySort<MessageModel> MessageModelQuerySortBy::sortByCreatedAtDesc() {
    static const int n = messageProperty("createdAt");
    return {n, true};
}

} // namespace lirune
