#include "server/router.h"

#include "server/backend.h"

#include <QUrl>

namespace lirune::testserver {

PathPattern::PathPattern(const QString &pattern) : _text(pattern) {
    QString p = pattern;
    if (p.endsWith(QLatin1String("/*"))) {
        _prefix = true;
        p.chop(2);
    }
    _segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool PathPattern::match(const QByteArray &rawPath, QHash<QString, QString> *params) const {
    const QList<QByteArray> raw = rawPath.split('/');
    // raw[0] is the empty text before the leading '/'.
    QList<QByteArray> segs;
    for (qsizetype i = 1; i < raw.size(); ++i) segs.append(raw[i]);
    if (!segs.isEmpty() && segs.last().isEmpty() && segs.size() > 1) segs.removeLast(); // trailing '/'
    if (_prefix ? segs.size() <= _segments.size() : segs.size() != _segments.size()) return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        const QString &want = _segments[i];
        const QString got = QString::fromUtf8(QByteArray::fromPercentEncoding(segs[i]));
        if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}'))) {
            if (segs[i].isEmpty()) return false;
            found.insert(want.mid(1, want.size() - 2), got);
        } else if (QString::fromUtf8(segs[i]) != want) {
            return false;
        }
    }
    if (_prefix) {
        QStringList rest;
        for (qsizetype i = _segments.size(); i < segs.size(); ++i) rest.append(QString::fromUtf8(segs[i]));
        found.insert(QStringLiteral("*"), rest.join(QLatin1Char('/')));
    }
    if (params) *params = found;
    return true;
}

void Router::add(const QByteArray &method, const QString &pattern, Auth auth, Handler handler) {
    const QString full = pattern.startsWith(QLatin1String("/uploads")) ? pattern : QStringLiteral("/api/v1") + pattern;
    _routes.push_back(Route{method, PathPattern(full), auth, std::move(handler)});
}

HttpResponse Router::dispatch(RequestContext &ctx) const {
    bool pathKnown = false;
    // A route spelling this path out owns it, whatever its method ("/chat/list" is no chat id).
    bool literalKnown = false;
    for (const Route &r : _routes) {
        QHash<QString, QString> params;
        if (r.pattern.match(ctx.req.rawPath, &params) && params.isEmpty()) literalKnown = true;
    }
    for (const Route &r : _routes) {
        QHash<QString, QString> params;
        if (!r.pattern.match(ctx.req.rawPath, &params)) continue;
        if (literalKnown && !params.isEmpty()) continue;
        pathKnown = true;
        const bool headAsGet = ctx.req.method == "HEAD" && r.method == "GET";
        if (r.method != ctx.req.method && !headAsGet) continue;
        ctx.params = params;
        try {
            if (r.auth == Auth::Required) {
                const QByteArray authz = ctx.req.header("Authorization");
                if (!authz.startsWith("Bearer ")) return errorResponse(401, QStringLiteral("未登录"));
                ctx.token = QString::fromUtf8(authz.mid(7).trimmed());
                const Token *t = ctx.store.token(ctx.token);
                if (!t || t->revoked) return errorResponse(401, QStringLiteral("登录已失效，请重新登录"));
                if (t->expiresAtMs <= ctx.store.nowMs()) return errorResponse(401, QStringLiteral("登录已过期"));
                ctx.user = ctx.store.user(t->userId);
                if (!ctx.user) return errorResponse(401, QStringLiteral("用户不存在"));
            }
            HttpResponse resp = r.handler(ctx);
            if (headAsGet) resp.headOnly = true;
            return resp;
        } catch (const ApiError &e) {
            return errorResponse(e.status, e.message, e.code);
        } catch (const std::exception &e) {
            return errorResponse(500, QStringLiteral("服务器内部错误: ") + QString::fromUtf8(e.what()));
        }
    }
    if (pathKnown) return errorResponse(405, QStringLiteral("不支持的请求方法"));
    return errorResponse(404, QStringLiteral("接口不存在"));
}

} // namespace lirune::testserver
