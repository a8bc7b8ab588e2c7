#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

// One row of the user's chat list. Read-only once built.
struct UserChat {
    QString id;
    QString chatId; // the chat's address; the chat list files the row under it
    std::optional<QString> targetId;   // other user of a private chat (numeric id as text)
    std::optional<QString> targetUuid; // other user's uuid
    std::optional<QString> lastMsgText;
    std::optional<Timestamp> lastMsgTime;
    std::optional<qint64> lastMsgType; // message type code
    std::optional<QString> lastMsgSender;
    std::optional<QString> lastMsgSenderId; // null when unknown (the server sends 0 for that)
    qint64 unreadCount = 0;
    bool isPinned = false;
    bool isMuted = false;
    std::optional<QString> name;
    std::optional<QString> avatar; // absolute URL
    std::optional<qint64> type;    // chat kind as its wire code, unchecked
    qint64 memberCount = 0;
    qint64 status = 0; // 2: dissolved
    std::optional<QString> emojiAvatar;
    std::optional<QString> nicknameColor;

    // Throws JsonReadError on a value of the wrong kind.
    static UserChat fromJson(const Json &json);
};

} // namespace lirune
