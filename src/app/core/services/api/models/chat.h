#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"
#include "core/services/api/models/chat_type.h"

#include <QString>
#include <optional>

namespace lirune {

// The details of one chat: the answer of chat creation, of the details request
// and of a chat update. Read-only once built.
struct Chat {
    QString id;   // the server's own identifier (no address: chats are addressed by uuid)
    QString uuid; // the chat id of every other endpoint, message and push
    ChatType type = ChatType::private_;
    std::optional<QString> name;
    std::optional<QString> avatar; // absolute URL
    std::optional<QString> description;
    qint64 memberCount = 0;
    qint64 onlineCount = 0;
    qint64 myRole = 0; // 0 not a member, 1 member, 2 administrator, 3 creator
    bool pendingRequest = false;
    bool isPublic = false;
    qint64 status = 0;
    std::optional<QString> inviteLink;
    std::optional<QString> username;
    std::optional<QString> targetUserId;
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;
    bool canSendMessage = true;
    bool canSendMedia = true;
    bool canSendLinks = true;
    bool canAddMembers = false;
    bool canPinMessages = false;
    bool joinApproval = false;
    Timestamp createdAt;

    // Throws JsonReadError on a value of the wrong kind or a type code
    // outside 1..3.
    static Chat fromJson(const Json &json);
};

} // namespace lirune
