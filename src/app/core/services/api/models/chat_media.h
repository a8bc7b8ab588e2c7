#pragma once

// Carries the raw content object, so this header needs the full JSON type;
// it is included only where a chat's shared items are shown.
#include "core/json/json.h"
#include "core/json/timestamp.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One shared item of a chat (picture, video, file, link or voice message).
// The derived values are computed from the raw content on every call; each
// throws JsonReadError when the value it reads has the wrong kind.
struct ChatMediaItem {
    QString id;
    std::optional<QString> senderName;
    qint64 type = 1;               // message type code; 3 is a video
    Json content = Json::object(); // the message's raw content object
    Timestamp createdAt;

    // Absolute URLs (or null), with the fallbacks the media lists rely on:
    // the part's own key first, then the same key at the content's top level.
    std::optional<QString> mediaUrl() const;
    std::optional<QString> thumbnailUrl() const;
    std::optional<QString> fileUrl() const;
    std::optional<QString> voiceUrl() const;
    std::optional<qint64> duration() const; // ms
    std::optional<qint64> fileSize() const;
    std::optional<QString> fileName() const;
    std::optional<QString> text() const;

    static ChatMediaItem fromJson(const Json &json);
};

// One page of a chat's shared items.
struct ChatMediaResult {
    QList<ChatMediaItem> list;
    qint64 total = 0; // the total the server reports

    static ChatMediaResult fromJson(const Json &json);
};

} // namespace lirune
