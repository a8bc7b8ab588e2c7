#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

// One member of a chat. Read-only once built.
struct ChatMember {
    QString userId; // must be a string on the wire
    QString username;
    QString nickname;
    std::optional<QString> avatar; // absolute URL
    qint64 role = 1;               // 3 creator, 2 administrator, 1 member
    bool isOnline = false;
    bool isMuted = false;                  // muted in this chat by an administrator
    std::optional<Timestamp> muteEndTime;  // null while muted: without end
    std::optional<QString> nicknameColor;
    std::optional<QString> emojiAvatar;

    // The nickname, or the user name when the nickname is empty.
    QString displayName() const;

    // Throws JsonReadError on a value of the wrong kind.
    static ChatMember fromJson(const Json &json);
};

// One member's mute state in one chat.
struct MuteStatus {
    bool isMuted = false;
    std::optional<Timestamp> muteEndTime; // null while muted: without end

    // Throws JsonReadError on a value of the wrong kind.
    static MuteStatus fromJson(const Json &json);
};

} // namespace lirune
