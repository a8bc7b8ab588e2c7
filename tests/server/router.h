#pragma once

#include "server/http_message.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace lirune::testserver {

class RequestContext;

// Path patterns: "/chat/{id}/members" ({x} = one segment, percent-decoded),
// "/uploads/*" (the rest of the path, as one parameter "*").
class PathPattern {
public:
    PathPattern() = default;
    explicit PathPattern(const QString &pattern);
    // Matches a raw (percent-encoded) path; fills decoded parameters.
    bool match(const QByteArray &rawPath, QHash<QString, QString> *params = nullptr) const;
    const QString &text() const { return _text; }

private:
    QString _text;
    QStringList _segments;
    bool _prefix = false;
};

enum class Auth { None, Required };

using Handler = std::function<HttpResponse(RequestContext &)>;

// Routes under /api/v1 (and the media path). One register* function per
// endpoint group adds its routes; see endpoints/endpoints.h.
class Router {
public:
    void add(const QByteArray &method, const QString &pattern, Auth auth, Handler handler);
    void get(const QString &p, Handler h, Auth a = Auth::Required) { add("GET", p, a, std::move(h)); }
    void post(const QString &p, Handler h, Auth a = Auth::Required) { add("POST", p, a, std::move(h)); }
    void put(const QString &p, Handler h, Auth a = Auth::Required) { add("PUT", p, a, std::move(h)); }
    void del(const QString &p, Handler h, Auth a = Auth::Required) { add("DELETE", p, a, std::move(h)); }

    // Answers one request: 404 for unknown paths, 405 for a known path with
    // another method, 401 without a valid token, the handler's answer otherwise.
    // Nothing a handler throws escapes.
    HttpResponse dispatch(RequestContext &ctx) const;

private:
    struct Route {
        QByteArray method;
        PathPattern pattern;
        Auth auth;
        Handler handler;
    };
    std::vector<Route> _routes;
};

} // namespace lirune::testserver
