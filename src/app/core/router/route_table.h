#pragma once

#include "core/router/route_state.h"
#include "core/ui/navigator.h"

#include <functional>
#include <vector>

class QWidget;

namespace lirune::router {

using PageBuilder = std::function<QWidget *(const RouteState &)>;

// One route of the table: a path pattern (":name" takes one segment) with a
// page, its transition and child routes below it. A shell route has no path
// of its own: its children are the branch routes, and every location inside
// them shows the shell's page.
struct RouteDef {
    QString path;
    QString name;
    ui::PageKind kind = ui::PageKind::slide;
    PageBuilder build;
    std::vector<RouteDef> children;
    bool shell = false;
};

struct RouteMatch {
    const RouteDef *route = nullptr;
    QString matchedLocation;
    QHash<QString, QString> pathParameters; // of this route and those above it
};

// The routes a path goes through, outermost first; empty when none matches.
std::vector<RouteMatch> matchPath(const std::vector<RouteDef> &routes, const QString &path);
// Matches point into the table: a temporary table would leave them dangling.
std::vector<RouteMatch> matchPath(std::vector<RouteDef> &&routes, const QString &path) = delete;
// The full path of a route found by name (the first in table order), or nothing.
std::optional<QString> pathOfName(const std::vector<RouteDef> &routes, const QString &name);

// The application's route table, in the router's order.
std::vector<RouteDef> appRoutes();

} // namespace lirune::router
