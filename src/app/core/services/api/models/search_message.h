#pragma once

// Carries the raw content object, so this header needs the full JSON type;
// it is included only where search results are shown.
#include "core/json/json.h"
#include "core/json/timestamp.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One hit of the in-chat search.
struct SearchMessageItem {
    QString id;
    QString senderId;
    std::optional<QString> senderName;
    std::optional<QString> senderAvatar; // as the server sent it (not made absolute)
    Json content = Json::object();      // the message's raw content object
    Timestamp createdAt;

    // The content's "text", or "" when it has none. Throws JsonReadError when
    // "text" is there but not a string.
    QString text() const;

    static SearchMessageItem fromJson(const Json &json);
};

// The answer of the in-chat search.
struct SearchMessageResult {
    QList<SearchMessageItem> list;

    static SearchMessageResult fromJson(const Json &json);
};

} // namespace lirune
