#pragma once

#include "core/json/timestamp.h"
#include "core/services/storage/local_query.h"
#include "core/utils/hash.h"

#include <QString>
#include <optional>

namespace lirune {

// The kind of a stored message. The order is the stored index.
enum class MsgType {
    text, image, video, audio, voice, file, sticker, gif, location, contact, poll, system, call, redPacket, transfer
};

// The delivery state of a stored message. The order is the stored index.
enum class MsgStatus { sending, sent, delivered, read, failed };

// One message of a chat as the message list last held it, kept in the
// collection "MessageModel".
struct MessageModel {
    MessageModel();
    explicit MessageModel(StoredRecordTag) {}

    QString id;
    std::optional<QString> clientMsgId;
    QString chatId;
    QString senderId;
    QString senderName;
    std::optional<QString> senderAvatar;
    std::optional<QString> senderNicknameColor;
    std::optional<QString> senderEmojiAvatar;
    MsgType type = MsgType::text;
    QString content;
    qint64 seq = 0;
    std::optional<QString> localPath;
    std::optional<QString> remoteUrl;
    std::optional<QString> thumbnail;
    std::optional<qint64> mediaWidth;
    std::optional<qint64> mediaHeight;
    std::optional<qint64> mediaSize;
    std::optional<qint64> mediaDuration;
    std::optional<QString> fileName;
    bool isOutgoing = true;
    MsgStatus status = MsgStatus::sending;
    bool isRead = false;
    std::optional<QString> replyToId;
    std::optional<QString> replyToPreview;
    std::optional<QString> forwardFrom; // reserved: always stored null
    std::optional<QString> reactions;   // JSON array text; null when there are none
    std::optional<QString> contactUserId;
    std::optional<QString> contactName;
    std::optional<QString> contactAvatar;
    std::optional<QString> contactUsername;
    Timestamp createdAt;
    std::optional<Timestamp> editedAt;
    bool isDeleted = false;

    qint64 recordId() const { return fastHash(id); }
    bool operator==(const MessageModel &) const = default;
};

struct MessageModelQueryFilter {
    // Exact, case-sensitive matches.
    static QueryCondition<MessageModel> chatIdEqualTo(const QString &chatId);
    static QueryCondition<MessageModel> idEqualTo(const QString &id);
    // Strictly earlier: a message created exactly at `time` does not match.
    static QueryCondition<MessageModel> createdAtLessThan(Timestamp time);
    // `content` contains the text anywhere, ignoring letter case (Unicode case folding).
    static QueryCondition<MessageModel> contentContains(const QString &text);
    static QueryCondition<MessageModel> typeEqualTo(MsgType type);
    static QueryCondition<MessageModel> isDeletedEqualTo(bool deleted);
};

struct MessageModelQuerySortBy {
    static QuerySort<MessageModel> sortByCreatedAtDesc();
};

} // namespace lirune
