#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QList>
#include <QString>
#include <memory>

namespace lirune {

// One reaction on a message.
struct MessageReaction {
    QString emoji;
    QString userId;   // the reacting user's uuid
    QString userName;
    Timestamp createdAt;

    // "emoji", "user_id", "user_name", "created_at" as texts (missing: empty);
    // a "created_at" that does not parse gives the current time. A value of
    // another JSON type throws JsonReadError.
    static MessageReaction fromJson(const Json &json);
    // {"emoji", "user_id", "user_name", "created_at" (ISO-8601)}.
    Json toJson() const;

    bool operator==(const MessageReaction &) const = default;
};

// A message's reactions in server order. Items share the list and compare it
// by identity; null stands for no reactions.
using MessageReactions = std::shared_ptr<const QList<MessageReaction>>;

} // namespace lirune
