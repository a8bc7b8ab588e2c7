/*
 * Signs users in and up, renews their tokens and tells whether a name is free; ops::revokeToken
 * ends a session from the server side. Login and registration share the same tail: rememberDevice
 * notes the device on the user, then session issues a token bound to that user and device. Tokens
 * live in the store, where refresh and revokeToken mark them revoked rather than remove them. A
 * refused request leaves a handler as a thrown ApiError.
 */
#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

// Keeps one entry per device id: a known id is updated in place, so repeated logins from one
// device don't grow the list.
void rememberDevice(User &u, const QString &id, const QString &type, const QString &name, qint64 nowMs) {
    for (auto &d : u.devices)
        if (d.deviceId == id) {
            d.deviceType = type;
            d.deviceName = name;
            d.lastActiveMs = nowMs;
            return;
        }
    u.devices.push_back(Device{id, type, name, nowMs});
}

Json session(RequestContext &ctx, User &u, const QString &deviceId) {
    Json data = Json::object();
    data["token"] = utf8(ctx.store.issueToken(u.id, deviceId));
    // Integer division drops the rest: a lifetime of 90500 ms is announced as 90 seconds.
    data["expires_in"] = ctx.store.tokenLifetimeMs / 1000;
    data["user"] = wire::user(u);
    return data;
}

HttpResponse login(RequestContext &ctx) {
    const QString username = ctx.str("username");
    const QString password = ctx.str("password");
    const QString deviceId = ctx.optStr("device_id").value_or(QString());
    const QString deviceType = ctx.optStr("device_type").value_or(QString());
    const QString deviceName = ctx.optStr("device_name").value_or(QString());
    User *u = ctx.store.userByName(username);
    // An unknown name and a wrong password get the same answer. The null test must stay first,
    // because checkPassword is given *u.
    if (!u || !ctx.store.checkPassword(*u, password)) throw ApiError(401, QStringLiteral("用户名或密码错误"));
    rememberDevice(*u, deviceId, deviceType, deviceName, ctx.store.nowMs());
    return okResponse(session(ctx, *u, deviceId), QStringLiteral("登录成功"));
}

HttpResponse registerUser(RequestContext &ctx) {
    const QString username = ctx.str("username");
    const QString password = ctx.str("password");
    const QString nickname = ctx.str("nickname");
    const QString deviceId = ctx.optStr("device_id").value_or(QString());
    const QString deviceType = ctx.optStr("device_type").value_or(QString());
    const QString deviceName = ctx.optStr("device_name").value_or(QString());
    // Only an explicit boolean false closes registration; an absent setting, or one of another
    // JSON type, leaves it open.
    const auto allow = ctx.be.settings.find("allow_register");
    if (allow != ctx.be.settings.end() && allow->is_boolean() && !allow->get<bool>())
        throw ApiError(403, QStringLiteral("暂未开放注册"));
    if (!validUsername(username)) throw ApiError(400, QStringLiteral("用户名需为5-20位英文、数字或下划线"));
    if (password.size() < 6 || password.size() > 64) throw ApiError(400, QStringLiteral("密码需为6-64位"));
    // Blankness is judged on the trimmed nickname, length on the raw one, and the raw one is
    // passed on to addUser.
    if (nickname.trimmed().isEmpty() || nickname.size() > 50) throw ApiError(400, QStringLiteral("昵称需为1-50个字符"));
    if (ctx.store.userByName(username)) throw ApiError(409, QStringLiteral("该用户名已被使用"));
    User &u = ctx.store.addUser(username, password, nickname);
    rememberDevice(u, deviceId, deviceType, deviceName, ctx.store.nowMs());
    return okResponse(session(ctx, u, deviceId), QStringLiteral("注册成功"));
}

// The old token (expired or not, but not revoked) buys a new one; the old one stops working.
HttpResponse refresh(RequestContext &ctx) {
    const QByteArray authz = ctx.req.header("Authorization");
    if (!authz.startsWith("Bearer ")) throw ApiError(401, QStringLiteral("未登录"));
    // mid(7) cuts off the seven characters of "Bearer ", the prefix checked above.
    Token *old = ctx.store.token(QString::fromUtf8(authz.mid(7).trimmed()));
    if (!old || old->revoked || !ctx.store.user(old->userId)) throw ApiError(401, QStringLiteral("登录已失效，请重新登录"));
    old->revoked = true;
    // Copied out first, so that nothing reads through old after issueToken has changed the store.
    const qint64 userId = old->userId;
    const QString deviceId = old->deviceId;
    Json data = Json::object();
    data["token"] = utf8(ctx.store.issueToken(userId, deviceId));
    data["expires_in"] = ctx.store.tokenLifetimeMs / 1000;
    return okResponse(data);
}

HttpResponse checkUsername(RequestContext &ctx) {
    const QString username = ctx.str("username");
    Json data = Json::object();
    // A malformed or taken name is a normal answer here, not an error; the format test is the one
    // registerUser applies.
    if (!validUsername(username)) {
        data["available"] = false;
        data["message"] = "用户名需为5-20位英文、数字或下划线";
    } else if (ctx.store.userByName(username)) {
        data["available"] = false;
        data["message"] = "该用户名已被使用";
    } else {
        data["available"] = true;
    }
    return okResponse(data);
}

} // namespace

void registerAuthEndpoints(Router &r) {
    r.post(QStringLiteral("/auth/login"), login, Auth::None);
    r.post(QStringLiteral("/auth/register"), registerUser, Auth::None);
    r.post(QStringLiteral("/auth/refresh"), refresh, Auth::None);
    r.post(QStringLiteral("/auth/check-username"), checkUsername, Auth::None);
}

namespace ops {

void revokeToken(Backend &be, const QString &token, bool forceLogout) {
    Token *t = be.store.token(token);
    if (!t) return;
    // Marked before the sockets close, so a client that reconnects at once already holds a revoked
    // token.
    t->revoked = true;
    // Only the sockets of this session hear it.
    if (forceLogout) be.hub->sendToToken(token, frame("force_logout"));
    be.hub->closeToken(token, 4001, QStringLiteral("token revoked"));
}

} // namespace ops
} // namespace lirune::testserver
