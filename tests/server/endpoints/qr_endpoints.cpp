#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

bool expired(RequestContext &ctx, const QrSession &q) {
    return q.state != QrState::Confirmed && q.state != QrState::Cancelled && ctx.store.nowMs() >= q.expiresAtMs;
}

QrSession &session(RequestContext &ctx, const QString &id) {
    QrSession *q = id.isEmpty() ? nullptr : ctx.store.qrSession(id);
    if (!q) throw ApiError(404, QStringLiteral("二维码不存在"));
    return *q;
}

HttpResponse create(RequestContext &ctx) {
    const QString deviceId = ctx.optStr("device_id").value_or(QString());
    const QString deviceType = ctx.optStr("device_type").value_or(QString());
    const QString deviceName = ctx.optStr("device_name").value_or(QString());
    QrSession &q = ctx.store.addQrSession(deviceId, deviceType, deviceName);
    Json data = Json::object();
    data["session_id"] = utf8(q.id);
    data["expires_in"] = ctx.store.qrLifetimeMs / 1000;
    data["qr_content"] = utf8(QStringLiteral("mirvex://login?sid=") + q.id);
    // The session id is printed in the code for anyone to read; the poll token
    // stays with the creator, and only it receives the signed-in token.
    data["poll_token"] = utf8(q.pollToken);
    return okResponse(data);
}

// A confirmed session hands out its token once, and only to a poll that
// carries the creator's poll token; other polls see "confirmed" without it.
HttpResponse status(RequestContext &ctx) {
    QrSession &q = session(ctx, ctx.query(QStringLiteral("session_id")));
    Json data = Json::object();
    if (expired(ctx, q)) {
        data["status"] = "expired";
        return okResponse(data);
    }
    switch (q.state) {
    case QrState::Pending: data["status"] = "pending"; break;
    case QrState::Scanned:
        data["status"] = "scanned";
        if (User *u = ctx.store.user(q.scannerId)) data["scanner_nickname"] = utf8(u->nickname);
        break;
    case QrState::Cancelled: data["status"] = "cancelled"; break;
    case QrState::Confirmed:
        data["status"] = "confirmed";
        if (!q.tokenReleased && ctx.query(QStringLiteral("poll_token")) == q.pollToken &&
            ctx.store.isTokenValid(q.token)) {
            q.tokenReleased = true;
            data["token"] = utf8(q.token);
            if (User *u = ctx.store.user(q.scannerId)) data["user"] = wire::user(*u);
        }
        break;
    }
    return okResponse(data);
}

HttpResponse scan(RequestContext &ctx) {
    QrSession &q = session(ctx, ctx.str("session_id"));
    if (expired(ctx, q)) throw ApiError(410, QStringLiteral("二维码已过期"));
    if (q.state == QrState::Confirmed || q.state == QrState::Cancelled)
        throw ApiError(409, QStringLiteral("二维码已失效"));
    if (q.state == QrState::Scanned && q.scannerId != ctx.user->id)
        throw ApiError(409, QStringLiteral("二维码已被其他用户扫描"));
    q.state = QrState::Scanned;
    q.scannerId = ctx.user->id;
    Json data = Json::object();
    if (!q.deviceType.isEmpty()) data["device_type"] = utf8(q.deviceType);
    if (!q.deviceName.isEmpty()) data["device_name"] = utf8(q.deviceName);
    return okResponse(data);
}

HttpResponse confirm(RequestContext &ctx) {
    QrSession &q = session(ctx, ctx.str("session_id"));
    if (expired(ctx, q)) throw ApiError(410, QStringLiteral("二维码已过期"));
    if (q.state != QrState::Scanned || q.scannerId != ctx.user->id)
        throw ApiError(409, QStringLiteral("请先扫描二维码"));
    q.state = QrState::Confirmed;
    q.token = ctx.store.issueToken(ctx.user->id, q.deviceId);
    ctx.user->devices.push_back(Device{q.deviceId, q.deviceType, q.deviceName, ctx.store.nowMs()});
    return okResponse(nullptr, QStringLiteral("登录成功"));
}

HttpResponse cancel(RequestContext &ctx) {
    QrSession &q = session(ctx, ctx.str("session_id"));
    if (q.state == QrState::Confirmed) throw ApiError(409, QStringLiteral("已确认登录"));
    if (q.state == QrState::Scanned && q.scannerId != ctx.user->id) throw ApiError(403, QStringLiteral("没有权限"));
    q.state = QrState::Cancelled;
    return okResponse();
}

} // namespace

void registerQrEndpoints(Router &r) {
    r.post(QStringLiteral("/auth/qr/create"), create, Auth::None);
    r.get(QStringLiteral("/auth/qr/status"), status, Auth::None);
    r.post(QStringLiteral("/auth/qr/scan"), scan);
    r.post(QStringLiteral("/auth/qr/confirm"), confirm);
    r.post(QStringLiteral("/auth/qr/cancel"), cancel);
}

} // namespace lirune::testserver
