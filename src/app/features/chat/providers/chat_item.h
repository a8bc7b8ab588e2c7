#pragma once

#include "core/json/timestamp.h"
#include "features/chat/providers/chat_item_type.h"
#include "features/chat/providers/message_content_type.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace lirune {

struct ChatModel;
struct UserChat;

// What ChatItem::copyWith replaces: each field that is set; an unset one
// keeps the row's value.
struct ChatItemChanges {
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<QString> lastMessage;
    std::optional<Timestamp> lastMessageTime;
    std::optional<qint64> unreadCount;
    std::optional<bool> isPinned;
    std::optional<bool> isMuted;
    std::optional<QString> lastMessageSender;
    std::optional<MessageContentType> lastMessageType;
    std::optional<bool> isSentByMe;
    std::optional<QString> description;
    std::optional<bool> isDissolved;
};

// One row of the home chat list. Immutable: every change makes a new row.
// `id` is the chat's address (routes, requests, subscriptions).
struct ChatItem {
    QString id;
    QString name;
    std::optional<QString> avatar; // absolute URL when it came from the server
    std::optional<QString> lastMessage;
    std::optional<Timestamp> lastMessageTime; // the list's sort key
    qint64 unreadCount = 0;
    bool isPinned = false;
    bool isMuted = false;
    ChatItemType type = ChatItemType::private_;
    std::optional<QString> lastMessageSender;
    std::optional<MessageContentType> lastMessageType;
    bool isSentByMe = false;
    QStringList members; // member user ids known locally (chats created here)
    std::optional<QString> description;
    Timestamp createdAt;
    std::optional<QString> targetId;   // peer's numeric id (private chats)
    std::optional<QString> targetUuid; // peer's uuid (private chats)
    qint64 storedMemberCount = 0;      // from the server; 0 when it gave none
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;
    bool isDissolved = false;

    // The server's count when above 0, else the locally known members.
    qint64 memberCount() const;
    // The time label of lastMessageTime against the scheduler's clock now.
    QString time() const;
    ChatItem copyWith(const ChatItemChanges &changes) const;

    // Every field but members, description and createdAt.
    bool operator==(const ChatItem &other) const;
    bool operator!=(const ChatItem &other) const { return !(*this == other); }

    // The label of a message time seen at `now` (local time): "刚刚" under a
    // minute (also in the future), "N分钟前" under an hour, "HH:mm" under a
    // day, "昨天 HH:mm" for one whole day, "周X HH:mm" for 2 to 6 whole days,
    // then "M/d" in the current year, else "yyyy/M/d". Days are elapsed 24-hour
    // periods, not calendar days. No time gives "".
    static QString timeLabel(const std::optional<Timestamp> &time, Timestamp now);

    // A row of GET /chat/list. `currentUserId` (the signed-in user's numeric
    // id) decides isSentByMe; `now` becomes createdAt.
    static ChatItem fromUserChat(const UserChat &row, const std::optional<QString> &currentUserId, Timestamp now);
    // A stored chat record (cache load).
    static ChatItem fromChatModel(const ChatModel &record);
    // The stored record of this row; `now` stamps updatedAt (and stands in
    // for a missing lastMessageTime).
    ChatModel toChatModel(Timestamp now) const;
};

size_t qHash(const ChatItem &item, size_t seed = 0);

} // namespace lirune
