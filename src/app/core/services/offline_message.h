#pragma once

#include "core/json/json.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

enum class OfflineMessageType { text = 0, image, video, file, voice };

// The message a queued text answers, as the send carries it.
struct OfflineReply {
    QString msgId;
    QString senderName;
    QString content;

    bool operator==(const OfflineReply &) const = default;
};

// One message that did not get through, as kept in the offline queue.
struct OfflineMessage {
    QString id;     // the local message id; sent again as "client_msg_id"
    QString chatId;
    OfflineMessageType type = OfflineMessageType::text;
    std::optional<QString> content;
    std::optional<QString> localPath;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> duration;
    std::optional<QString> fileName;
    Timestamp createdAt;
    qint64 retryCount = 0;
    // The signed-in user (uuid) the message belongs to; only that user's
    // entries are ever sent. Empty for entries of earlier versions.
    QString ownerId;
    // The quoted message when the text answers one; kept so that the queued
    // send still carries its quote.
    std::optional<OfflineReply> replyTo;

    // All eleven keys (nulls included) plus "ownerId" when known and
    // "replyTo" ({"msgId", "senderName", "content"}) when the text quotes one.
    Json toJson() const;
    // Throws JsonReadError when "id", "chatId", "createdAt" or "type" is unusable.
    static OfflineMessage fromJson(const Json &json);
};

} // namespace lirune
