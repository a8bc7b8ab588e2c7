#pragma once

#include "core/json/timestamp.h"
#include "features/chat/providers/message_item_type.h"
#include "features/chat/providers/message_reaction.h"
#include "features/chat/providers/message_status.h"
#include "features/chat/providers/quoted_reply.h"

#include <QString>
#include <optional>

namespace lirune {

struct Message;
struct MessageModel;

// What MessageItem::copyWith may change; every unset member keeps the old
// value (so a field can be changed but never cleared).
struct MessageItemChanges {
    std::optional<QString> id;
    std::optional<QString> clientMsgId; // empty counts as not given
    std::optional<MessageItemType> type;
    std::optional<QString> content;
    std::optional<QString> mediaUrl;
    std::optional<QString> localPath;
    std::optional<QString> thumbnail;
    std::optional<qint64> mediaSize;
    std::optional<MessageStatus> status;
    std::optional<bool> isRead;
    std::optional<QuotedReplyPtr> replyTo; // null counts as not given
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> editedAt;
    std::optional<bool> isEdited;
    std::optional<bool> isDeleted;
    std::optional<qint64> seq;
    std::optional<MessageReactions> reactions;
};

// A message as every list of the application shows it: immutable once built;
// a change makes a new item with copyWith. Quote and reactions are shared
// and compared by identity, every other field by value.
struct MessageItem {
    QString id;                         // server msg_id; a UUID for an unsent local item; a wallet key
    std::optional<QString> clientMsgId; // never empty: empty is held as absent
    QString chatId;
    QString senderId;                   // the sender's uuid
    QString senderName;
    std::optional<QString> senderAvatar;
    std::optional<QString> senderNicknameColor;
    std::optional<QString> senderEmojiAvatar;
    MessageItemType type = MessageItemType::text;
    QString content;                    // text; card nickname; album, red packet or transfer JSON
    std::optional<QString> mediaUrl;
    std::optional<QString> localPath;   // local file of a media item being sent
    std::optional<QString> thumbnail;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> mediaSize;    // bytes
    std::optional<qint64> duration;     // ms (video, voice note)
    std::optional<QString> fileName;
    bool isMine = false;
    MessageStatus status = MessageStatus::sent;
    bool isRead = false;
    QuotedReplyPtr replyTo;             // null: no quote
    Timestamp createdAt;
    std::optional<Timestamp> editedAt;
    bool isEdited = false;
    bool isDeleted = false;             // recalled
    qint64 seq = 0;                     // 0 or less: no server sequence number yet
    MessageReactions reactions;         // null: none
    std::optional<QString> contactUserId;
    std::optional<QString> contactName;
    std::optional<QString> contactAvatar;
    std::optional<QString> contactUsername;
    std::optional<QString> contactNicknameColor;
    std::optional<QString> contactEmojiAvatar;

    // The reactions as a list (empty when there are none).
    const QList<MessageReaction> &reactionList() const;
    bool hasPositiveSeq() const { return seq > 0; }

    MessageItem copyWith(const MessageItemChanges &changes) const;

    // A server message; `isMine` when its sender is `currentUserUuid`.
    static MessageItem fromApiMessage(const Message &message, const QString &currentUserUuid);
    // A stored record, as stored (no kind recognition; see messageModelToItem).
    static MessageItem fromMessageModel(const MessageModel &record);

    // Every field equal; quote and reactions the same objects.
    bool operator==(const MessageItem &other) const;
    bool operator!=(const MessageItem &other) const { return !(*this == other); }
};

// Combines every field except clientMsgId, senderName, localPath, replyTo,
// reactions, contactNicknameColor and contactEmojiAvatar.
size_t qHash(const MessageItem &item, size_t seed = 0);

// The album text of a server album (and of a sent one): each media becomes an
// album item (video when its MIME type starts with "video"; `dur` in whole
// seconds), the text the caption.
struct MediaInfo;
QString encodeAlbumContent(const std::optional<QString> &caption, const QList<MediaInfo> *medias);

} // namespace lirune
