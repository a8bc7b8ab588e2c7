#pragma once

#include "core/json/json_fwd.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One hit of the server's user search: a user, a public group or a channel.
struct SearchResult {
    QString id;
    QString name;
    std::optional<QString> username;
    std::optional<QString> avatar; // absolute when not empty
    std::optional<QString> bio;
    QString type = QStringLiteral("user"); // "user", "group"; anything else is a channel
    qint64 memberCount = 0;

    bool isUser() const { return type == u"user"; }
    bool isGroup() const { return type == u"group"; }
    bool operator==(const SearchResult &) const = default;

    // Throws JsonReadError when the hit is not an object or a key holds
    // another JSON kind than its field.
    static SearchResult fromJson(const Json &json);
    // The hits of a search answer's data ("list"; none counts as empty).
    static QList<SearchResult> listFromJson(const Json &data);
};

// The keyword a typed text searches for: trimmed, without one leading "@".
QString userSearchKeyword(const QString &text);

} // namespace lirune
