#pragma once

#include "core/json/json_fwd.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One image or video of a message. Durations on the wire are milliseconds.
// URLs are kept as the server sent them; the bubbles make them absolute.
struct MediaInfo {
    QString url;
    std::optional<QString> thumbnail;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> duration; // ms
    qint64 size = 0;
    QString mimeType;

    static MediaInfo fromJson(const Json &json);
    // "url", then "thumbnail", "width", "height", "duration" when set, then
    // "size" and "mime_type".
    Json toJson() const;
};

// A file of a message.
struct FileInfo {
    QString url;
    QString name;
    qint64 size = 0;
    QString mimeType;

    static FileInfo fromJson(const Json &json);
    Json toJson() const; // "url", "name", "size", "mime_type"
};

// A voice note of a message.
struct VoiceInfo {
    QString url;
    qint64 duration = 0; // ms
    qint64 size = 0;

    static VoiceInfo fromJson(const Json &json);
    Json toJson() const; // "url", "duration", "size"
};

// A contact card of a message. The avatar is kept as the server sent it.
struct ContactCardInfo {
    QString userId;
    QString nickname;
    std::optional<QString> username;
    std::optional<QString> avatar;
    std::optional<QString> bio;
    std::optional<QString> nicknameColor;
    std::optional<QString> emojiAvatar;

    static ContactCardInfo fromJson(const Json &json);
    // "user_id" and "nickname", then each of "username", "avatar", "bio",
    // "nickname_color", "emoji_avatar" that is set.
    Json toJson() const;
};

// The payload of a message: any subset of the six parts (which ones a kind
// uses is listed in message_type.h).
struct MessageContent {
    std::optional<QString> text;
    std::optional<MediaInfo> media;
    std::optional<QList<MediaInfo>> medias;
    std::optional<VoiceInfo> voice;
    std::optional<FileInfo> file;
    std::optional<ContactCardInfo> contact;

    // Throws JsonReadError on a value of the wrong kind in any part.
    static MessageContent fromJson(const Json &json);
    // The parts that are set, in the order "text", "media", "medias", "voice",
    // "file", "contact"; an empty text is written, an unset one is not.
    Json toJson() const;
};

} // namespace lirune
