#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

// Sessions, privacy choices, two-step password and account
// deletion of the signed-in user.
namespace lirune::testserver {
namespace {

const QStringList &accountPrivacyKeys() {
    static const QStringList keys{QStringLiteral("last_seen_visibility"), QStringLiteral("phone_visibility"),
                                  QStringLiteral("group_invite_permission"), QStringLiteral("auto_delete_account")};
    return keys;
}

// Exactly one known key with a text value.
HttpResponse updatePrivacy(RequestContext &ctx) {
    const Json &body = ctx.body();
    if (body.size() != 1) throw ApiError(400, QStringLiteral("一次只能修改一项隐私设置"));
    const QString key = QString::fromStdString(body.begin().key());
    if (!accountPrivacyKeys().contains(key)) throw ApiError(400, QStringLiteral("未知的隐私设置"));
    ctx.user->privacy.insert(key, ctx.str(body.begin().key().c_str()));
    return okResponse();
}

// Ends every session of the user on the devices `drop` picks (tokens
// revoked, sockets told and closed) and forgets those devices.
void endSessions(RequestContext &ctx, const std::function<bool(const QString &deviceId)> &drop) {
    QStringList tokens;
    for (const Token &t : ctx.store.tokens())
        if (t.userId == ctx.user->id && !t.revoked && drop(t.deviceId)) tokens << t.value;
    for (const QString &t : tokens) ops::revokeToken(ctx.be, t, true);
    auto &devices = ctx.user->devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const Device &d) { return drop(d.deviceId); }),
                  devices.end());
}

QString ownDevice(RequestContext &ctx) {
    const Token *own = ctx.store.token(ctx.token);
    return own ? own->deviceId : QString();
}

HttpResponse terminateDevice(RequestContext &ctx) {
    const QString id = ctx.param(QStringLiteral("deviceId"));
    if (id == ownDevice(ctx)) throw ApiError(400, QStringLiteral("不能终止当前设备"));
    const auto &devices = ctx.user->devices;
    const bool known = std::any_of(devices.begin(), devices.end(), [&](const Device &d) { return d.deviceId == id; });
    if (!known) throw ApiError(404, QStringLiteral("设备不存在"));
    endSessions(ctx, [&](const QString &d) { return d == id; });
    return okResponse();
}

HttpResponse terminateOthers(RequestContext &ctx) {
    const QString own = ownDevice(ctx);
    endSessions(ctx, [&](const QString &d) { return d != own; });
    return okResponse();
}

// The digest of the two-step password: 64 lower-case hex digits.
HttpResponse setTwoStep(RequestContext &ctx) {
    const QString hash = ctx.str("password_hash");
    const QString hint = ctx.optStr("hint").value_or(QString());
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(hash).hasMatch()) throw ApiError(400, QStringLiteral("password_hash 格式错误"));
    ctx.user->twoStepHash = hash;
    ctx.user->twoStepHint = hint;
    return okResponse();
}

// The account is closed: every session ends and the name can be taken again.
HttpResponse deleteAccount(RequestContext &ctx) {
    endSessions(ctx, [](const QString &) { return true; });
    ctx.user->status = 0;
    ctx.store.renameUser(*ctx.user, QStringLiteral("deleted_") + idText(ctx.user->id));
    return okResponse();
}

} // namespace

void registerAccountEndpoints(Router &r) {
    r.put(QStringLiteral("/user/privacy"), updatePrivacy);
    r.del(QStringLiteral("/user/devices/{deviceId}"), terminateDevice);
    r.post(QStringLiteral("/user/devices/terminate-others"), terminateOthers);
    r.post(QStringLiteral("/user/sessions/terminate-others"), terminateOthers);
    r.post(QStringLiteral("/user/two-step"), setTwoStep);
    r.del(QStringLiteral("/user/account"), deleteAccount);
}

} // namespace lirune::testserver
