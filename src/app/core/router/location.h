#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace lirune::router {

using QueryList = std::vector<std::pair<QString, QString>>;

// A location of the router: a path with an optional query ("/chat/5?name=a").
// Query values are decoded as form components ("+" is a blank).
struct Location {
    QString full;  // as given
    QString path;  // starts with "/", no trailing "/" (but the root)
    QueryList query;

    static Location parse(const QString &location);
    // The value of the last occurrence of `key`, or nothing when absent.
    std::optional<QString> queryValue(const QString &key) const;
};

// Standard URI query form: each value encoded as a query component.
QString encodeQueryComponent(const QString &value);
QString decodeQueryComponent(const QString &value);
// The path followed by "?" and the encoded query; the path alone without query.
QString buildLocation(const QString &path, const QueryList &query);

} // namespace lirune::router
