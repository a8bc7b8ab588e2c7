/*
 * Holds the route tree and two searches over it. matchPath cuts a path into segments and walks the
 * tree depth first in table order, collecting the chain of routes that lead to the page;
 * pathOfName walks the tree by name and joins the patterns on the way. appRoutes builds the tree,
 * whose order decides between overlapping patterns. Matches point at RouteDef objects inside the
 * table, so it must outlive them and stay unchanged.
 */
#include "core/router/route_table.h"

#include "core/router/route_pages.h"

#include <QUrl>

namespace lirune::router {
namespace {

// Empty parts are dropped, so "/" gives no segments and "/a//b/" gives the same two as "/a/b".
QStringList segments(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// Tries the routes of one level against the segments still left. prefix is the path matched so far
// (empty at the top), params the parameters found so far. out is written only on success, so a
// failed branch leaves nothing behind.
bool matchInto(const std::vector<RouteDef> &routes, const QStringList &rest, const QString &prefix,
               const QHash<QString, QString> &params, std::vector<RouteMatch> &out) {
    for (const RouteDef &route : routes) {
        if (route.shell) {
            std::vector<RouteMatch> inner;
            // A shell uses up no segment: its children get the same rest and prefix.
            if (matchInto(route.children, rest, prefix, params, inner)) {
                // The shell takes over the location and parameters of the innermost match: for
                // "/contacts/new" the chain is shell, contacts, newContact, and the shell's entry
                // also reads "/contacts/new". A successful search has pushed at least one match,
                // so back() is valid.
                out.push_back(RouteMatch{&route, inner.back().matchedLocation, inner.back().pathParameters});
                out.insert(out.end(), inner.begin(), inner.end());
                return true;
            }
            continue;
        }
        const QStringList pattern = segments(route.path);
        if (pattern.size() > rest.size()) continue;
        // A copy for each route, so parameters of a sibling that fails halfway do not leak into
        // the next try.
        QHash<QString, QString> found = params;
        bool ok = true;
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            const QString &p = pattern[i];
            // Decoding happens after the split, so "%2F" in an id becomes a slash without making a
            // new segment. Fixed segments are compared as they stand, undecoded and
            // case-sensitive.
            if (p.startsWith(QLatin1Char(':'))) found.insert(p.mid(1), QUrl::fromPercentEncoding(rest[i].toUtf8()));
            else ok = p == rest[i];
        }
        if (!ok) continue;
        QString matched = prefix;
        for (qsizetype i = 0; i < pattern.size(); ++i) matched += QLatin1Char('/') + rest[i];
        // Only the pattern "/" at the top level gets here with nothing matched.
        if (matched.isEmpty()) matched = QStringLiteral("/");
        const QStringList remaining = rest.mid(pattern.size());
        RouteMatch self{&route, matched, found};
        if (remaining.isEmpty()) {
            out.push_back(self);
            return true;
        }
        std::vector<RouteMatch> inner;
        // Leftover segments need a child to take them: "/channel/7/profile" first fits
        // "/channel/:channelId" with "profile" left over, finds no child there and goes on to the
        // later channelProfile route. The root goes down as an empty prefix, or child locations
        // would start with "//".
        if (matchInto(route.children, remaining, matched == QLatin1String("/") ? QString() : matched, found, inner)) {
            out.push_back(self);
            out.insert(out.end(), inner.begin(), inner.end());
            return true;
        }
    }
    return false;
}

// Checks a route before its children. Parameters are not filled in: "chatDetail" gives
// "/chat/:chatId", so the result is a usable location only for routes without them.
std::optional<QString> findName(const std::vector<RouteDef> &routes, const QString &name, const QString &prefix) {
    for (const RouteDef &route : routes) {
        QString full = prefix;
        if (!route.shell) {
            for (const QString &s : segments(route.path)) full += QLatin1Char('/') + s;
        }
        // Shells are left out, so their empty name cannot answer a lookup.
        if (!route.shell && route.name == name) return full.isEmpty() ? QStringLiteral("/") : full;
        if (auto inner = findName(route.children, name, full)) return inner;
    }
    return std::nullopt;
}

RouteDef route(QString path, QString name, ui::PageKind kind, PageBuilder build, std::vector<RouteDef> children = {}) {
    return RouteDef{std::move(path), std::move(name), kind, std::move(build), std::move(children), false};
}

} // namespace

std::vector<RouteMatch> matchPath(const std::vector<RouteDef> &routes, const QString &path) {
    std::vector<RouteMatch> out;
    if (!matchInto(routes, segments(path), QString(), {}, out)) out.clear();
    return out;
}

std::optional<QString> pathOfName(const std::vector<RouteDef> &routes, const QString &name) {
    return findName(routes, name, QString());
}

// Each call builds a new table. Order matters where patterns overlap: "/group/edit/profile" fits
// both groupEdit and groupProfile, and groupEdit wins because it comes first.
std::vector<RouteDef> appRoutes() {
    using ui::PageKind;
    std::vector<RouteDef> r;
    r.push_back(route(QStringLiteral("/"), QStringLiteral("splash"), PageKind::fade, pages::splash));
    r.push_back(route(QStringLiteral("/chat/:chatId"), QStringLiteral("chatDetail"), PageKind::slide, pages::chatDetail));
    r.push_back(route(QStringLiteral("/channel/:channelId"), QStringLiteral("channel"), PageKind::slide, pages::channel));
    r.push_back(route(QStringLiteral("/search"), QStringLiteral("search"), PageKind::slide, pages::search));
    r.push_back(route(QStringLiteral("/group/edit/:chatId"), QStringLiteral("groupEdit"), PageKind::slide, pages::groupEdit));
    r.push_back(route(QStringLiteral("/user/:userId"), QStringLiteral("userProfile"), PageKind::slide, pages::userProfile));
    r.push_back(route(QStringLiteral("/group/:groupId/profile"), QStringLiteral("groupProfile"), PageKind::slide,
                      pages::groupProfile));
    r.push_back(route(QStringLiteral("/channel/:channelId/profile"), QStringLiteral("channelProfile"), PageKind::slide,
                      pages::channelProfile));
    r.push_back(route(QStringLiteral("/scan"), QStringLiteral("qrScanner"), PageKind::slide, pages::qrScanner));
    r.push_back(route(QStringLiteral("/search-users"), QStringLiteral("searchUsers"), PageKind::modal, pages::searchUsers));
    r.push_back(route(QStringLiteral("/call"), QStringLiteral("call"), PageKind::call, pages::call));

    RouteDef shell;
    shell.shell = true;
    shell.kind = PageKind::none;
    shell.build = pages::home;
    shell.children.push_back(route(QStringLiteral("/home"), QStringLiteral("chats"), PageKind::none, pages::chats));
    // Child paths are relative to their parent: "new" is reached as "/contacts/new".
    shell.children.push_back(route(QStringLiteral("/contacts"), QStringLiteral("contacts"), PageKind::none, pages::contacts,
                                   {route(QStringLiteral("new"), QStringLiteral("newContact"), PageKind::modal,
                                          pages::newContact)}));
    shell.children.push_back(route(QStringLiteral("/moments"), QStringLiteral("moments"), PageKind::none, pages::moments));
    shell.children.push_back(route(
        QStringLiteral("/settings"), QStringLiteral("settings"), PageKind::none, pages::settings,
        {route(QStringLiteral("profile"), QStringLiteral("profile"), PageKind::slide, pages::profile),
         route(QStringLiteral("chat-settings"), QStringLiteral("chatSettings"), PageKind::slide, pages::chatSettings),
         route(QStringLiteral("personalization"), QStringLiteral("personalization"), PageKind::slide,
               pages::personalization)}));
    r.push_back(std::move(shell));

    r.push_back(route(QStringLiteral("/wallet"), QStringLiteral("wallet"), PageKind::slide, pages::wallet,
                      {route(QStringLiteral("recharge"), QStringLiteral("recharge"), PageKind::slide, pages::recharge),
                       route(QStringLiteral("withdraw"), QStringLiteral("withdraw"), PageKind::slide, pages::withdraw),
                       route(QStringLiteral("transactions"), QStringLiteral("transactions"), PageKind::slide,
                             pages::transactions),
                       route(QStringLiteral("set-password"), QStringLiteral("setPayPassword"), PageKind::slide,
                             pages::setPayPassword)}));
    r.push_back(route(QStringLiteral("/login"), QStringLiteral("login"), PageKind::fade, pages::login));
    r.push_back(route(QStringLiteral("/register"), QStringLiteral("register"), PageKind::slide, pages::registerPage));
    return r;
}

} // namespace lirune::router
