#pragma once

#include "core/json/timestamp.h"
#include "core/services/api/models/chat_type.h"
#include "core/services/storage/local_query.h"
#include "core/utils/hash.h"

#include <QString>
#include <optional>

namespace lirune {

// The kind of a chat's last message as the stored chat row keeps it. The
// order is the stored index.
enum class MessageType { text, image, video, audio, voice, file, sticker, location, contact, system, call };

// One row of the chat list as last shown, kept in the collection "ChatModel".
struct ChatModel {
    // A new record: times are the moment of construction.
    ChatModel();
    explicit ChatModel(StoredRecordTag) {}

    QString id;
    ChatType type = ChatType::private_;
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> lastMessage;
    MessageType lastMessageType = MessageType::text;
    std::optional<QString> lastMessageSender;
    std::optional<Timestamp> lastMessageTime;
    qint64 unreadCount = 0;
    bool isMuted = false;
    bool isPinned = false;
    bool isArchived = false;            // reserved: always stored false
    std::optional<QString> draft;       // reserved: always stored null
    std::optional<qint64> memberCount;
    std::optional<QString> peerUserId;
    Timestamp createdAt;
    Timestamp updatedAt;

    qint64 recordId() const { return fastHash(id); }
    bool operator==(const ChatModel &) const = default;
};

struct ChatModelQueryFilter {
    // `id` equals the text exactly (case-sensitive).
    static QueryCondition<ChatModel> idEqualTo(const QString &id);
};

struct ChatModelQuerySortBy {
    // Latest `lastMessageTime` first; records without one come last.
    static QuerySort<ChatModel> sortByLastMessageTimeDesc();
};

} // namespace lirune
