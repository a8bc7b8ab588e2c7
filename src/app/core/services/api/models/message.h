#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"
#include "core/services/api/models/message_content.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// The quoted message, as the server and the send request carry it.
struct ReplyInfo {
    QString msgId;
    QString senderId;
    QString senderName;
    QString content; // the quoted message's text

    static ReplyInfo fromJson(const Json &json);
    Json toJson() const; // "msg_id", "sender_id", "sender_name", "content", always all four
};

// One user's reaction to a message.
struct ReactionInfo {
    QString emoji;
    QString userId; // the user's uuid; must be a string on the wire
    QString userName;
    Timestamp createdAt;

    static ReactionInfo fromJson(const Json &json);
};

// A message as the server sends it (lists, sync, pinned, send answers, pushes).
// Read-only once built.
struct Message {
    QString id;          // the server's record id; messages are identified by msgId
    QString msgId;       // identity in lists, edits, recalls, pins, reactions, replies
    QString clientMsgId; // the sender's own UUID of the message, echoed back; may be empty
    QString chatId;      // must be a string on the wire
    qint64 seq = 0;      // order within the chat, higher is newer
    QString senderId;    // the sender's uuid; must be a string on the wire
    QString senderName;
    std::optional<QString> senderAvatar; // absolute URL
    std::optional<QString> senderNicknameColor;
    std::optional<QString> senderEmojiAvatar;
    qint64 type = 1; // MessageTypeCode
    MessageContent content;
    std::optional<ReplyInfo> replyTo;
    QList<ReactionInfo> reactions; // in the server's order
    qint64 status = 1;             // below 2 sent, 2 delivered, 3 and above read
    bool isRevoked = false;
    bool isEdited = false;
    Timestamp createdAt;
    std::optional<Timestamp> editedAt;

    // Throws JsonReadError when any key, the content, the quote, a reaction or
    // "mentions" (a list of texts, not kept) holds a value of the wrong kind.
    static Message fromJson(const Json &json);
};

} // namespace lirune
