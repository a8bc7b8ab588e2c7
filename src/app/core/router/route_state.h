#pragma once

#include "core/router/location.h"

#include <QHash>

namespace lirune::router {

// What a page builder gets from the router for one matched route.
struct RouteState {
    Location location;              // the full location (path and decoded query)
    QString matchedLocation;        // the path this route matched, without query
    QString name;                   // the route's name
    QHash<QString, QString> pathParameters; // decoded
    QString pageKey;                // unique per match

    QString pathParameter(const QString &key) const { return pathParameters.value(key); }
    std::optional<QString> queryParameter(const QString &key) const { return location.queryValue(key); }
};

} // namespace lirune::router
