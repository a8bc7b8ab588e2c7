#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

#include <QDateTime>

namespace lirune::testserver {
namespace {

HttpResponse me(RequestContext &ctx) { return okResponse(wire::user(*ctx.user)); }

// An avatar is one of our media paths or a web address; "" removes it.
bool acceptableAvatar(const QString &v) {
    return v.isEmpty() || v.startsWith(QLatin1String("/uploads/")) || v.startsWith(QLatin1String("https://"))
        || v.startsWith(QLatin1String("http://"));
}

HttpResponse updateMe(RequestContext &ctx) {
    User &u = *ctx.user;
    ctx.body();
    // Everything is checked before anything changes.
    const auto nickname = ctx.optStr("nickname");
    const auto username = ctx.optStr("username");
    const auto avatar = ctx.optStr("avatar");
    const auto bio = ctx.optStr("bio");
    const auto color = ctx.optStr("nickname_color");
    const auto emoji = ctx.optStr("emoji_avatar");
    if (nickname && (nickname->trimmed().isEmpty() || nickname->size() > 50))
        throw ApiError(400, QStringLiteral("昵称需为1-50个字符"));
    if (username && *username != u.username) {
        if (!validUsername(*username)) throw ApiError(400, QStringLiteral("用户名需为5-20位英文、数字或下划线"));
        if (User *other = ctx.store.userByName(*username); other && other->id != u.id)
            throw ApiError(409, QStringLiteral("该用户名已被使用"));
    }
    if (avatar && (avatar->size() > 1024 || !acceptableAvatar(*avatar))) badRequest(QStringLiteral("avatar"));
    if (bio && bio->size() > 500) badRequest(QStringLiteral("bio"));
    if (color && color->size() > 64) badRequest(QStringLiteral("nickname_color"));
    if (emoji && emoji->size() > 32) badRequest(QStringLiteral("emoji_avatar"));

    if (nickname) u.nickname = *nickname;
    if (username && *username != u.username) ctx.store.renameUser(u, *username);
    if (avatar) u.avatar = *avatar;
    if (bio) u.bio = *bio;
    if (color) u.nicknameColor = *color;
    if (emoji) u.emojiAvatar = *emoji;

    const auto related = ctx.store.relatedUsers(u.id);
    Json updated = frame("user_updated");
    updated["user_id"] = utf8(idText(u.id));
    ctx.hub.sendToUsers(related, updated);
    Json profile = frame("user_profile");
    profile["user_id"] = utf8(idText(u.id));
    profile["uuid"] = utf8(u.uuid);
    profile["nickname"] = utf8(u.nickname);
    profile["username"] = utf8(u.username);
    profile["avatar"] = utf8(u.avatar);
    profile["bio"] = utf8(u.bio);
    if (!u.nicknameColor.isEmpty()) profile["nickname_color"] = utf8(u.nicknameColor);
    if (!u.emojiAvatar.isEmpty()) profile["emoji_avatar"] = utf8(u.emojiAvatar);
    ctx.hub.sendToUsers(related, profile);
    return okResponse(wire::user(u));
}

// Whether a user name is free for the signed-in user: their own counts as free.
HttpResponse checkOwnUsername(RequestContext &ctx) {
    const QString username = ctx.str("username");
    Json data = Json::object();
    const User *other = ctx.store.userByName(username);
    if (!validUsername(username)) {
        data["available"] = false;
        data["message"] = "用户名需为5-20位英文、数字或下划线";
    } else if (other && other->id != ctx.user->id) {
        data["available"] = false;
        data["message"] = "该用户名已被使用";
    } else {
        data["available"] = true;
    }
    return okResponse(data);
}

HttpResponse pushSettings(RequestContext &ctx) {
    const auto preview = ctx.optBool("show_preview");
    if (!preview) badRequest(QStringLiteral("show_preview"));
    ctx.user->showPreview = *preview;
    return okResponse();
}

HttpResponse setPushToken(RequestContext &ctx) {
    const QString token = ctx.str("push_token");
    ctx.optStr("device_type");
    if (token.isEmpty() || token.size() > 4096) badRequest(QStringLiteral("push_token"));
    ctx.user->pushToken = token;
    return okResponse();
}

HttpResponse clearPushToken(RequestContext &ctx) {
    ctx.user->pushToken.clear();
    return okResponse();
}

// The account's signed-in devices; the one asking is marked current.
HttpResponse devices(RequestContext &ctx) {
    const Token *own = ctx.store.token(ctx.token);
    Json list = Json::array();
    qint64 n = 0;
    for (const Device &d : ctx.user->devices) {
        Json e = Json::object();
        e["id"] = ++n;
        e["device_id"] = utf8(d.deviceId);
        e["device_type"] = utf8(d.deviceType);
        e["device_name"] = utf8(d.deviceName);
        e["ip"] = "127.0.0.1";
        e["is_current"] = own && own->deviceId == d.deviceId;
        e["last_active"] = utf8(QDateTime::fromMSecsSinceEpoch(d.lastActiveMs, Qt::UTC).toString(Qt::ISODate));
        list.push_back(e);
    }
    return okResponse(Json{{"devices", list}});
}

// Users whose user name or nickname holds the keyword (letter case ignored),
// the one asking left out; at most 20.
HttpResponse searchAll(RequestContext &ctx) {
    const QString keyword = ctx.query(QStringLiteral("keyword")).trimmed();
    if (keyword.isEmpty()) badRequest(QStringLiteral("keyword"));
    Json list = Json::array();
    for (auto &[id, u] : ctx.store.users()) {
        if (id == ctx.user->id) continue;
        if (!u.username.contains(keyword, Qt::CaseInsensitive) && !u.nickname.contains(keyword, Qt::CaseInsensitive))
            continue;
        Json e = Json::object();
        e["id"] = utf8(idText(u.id));
        e["name"] = utf8(u.nickname);
        e["username"] = utf8(u.username);
        e["avatar"] = utf8(u.avatar);
        e["bio"] = utf8(u.bio);
        e["type"] = "user";
        list.push_back(e);
        if (list.size() >= 20) break;
    }
    // Then public groups and channels, by name or public user name; the
    // caller need not be a member.
    for (auto &[id, c] : ctx.store.chats()) {
        if (list.size() >= 20) break;
        if (c.type == 1 || !c.isPublic || c.status == 2) continue;
        if (!c.name.contains(keyword, Qt::CaseInsensitive) && !c.username.contains(keyword, Qt::CaseInsensitive))
            continue;
        Json e = Json::object();
        e["id"] = utf8(c.uuid);
        e["name"] = utf8(c.name);
        if (!c.username.isEmpty()) e["username"] = utf8(c.username);
        e["avatar"] = utf8(c.avatar);
        e["bio"] = utf8(c.description);
        e["type"] = c.type == 2 ? "group" : "channel";
        e["member_count"] = qint64(c.members.size());
        e["is_member"] = c.member(ctx.user->id) != nullptr;
        list.push_back(e);
    }
    return okResponse(Json{{"list", list}});
}

} // namespace

void registerUserEndpoints(Router &r) {
    r.get(QStringLiteral("/user/search-all"), searchAll);
    r.get(QStringLiteral("/user/me"), me);
    r.put(QStringLiteral("/user/me"), updateMe);
    r.get(QStringLiteral("/user/devices"), devices);
    r.post(QStringLiteral("/user/check-username"), checkOwnUsername);
    r.put(QStringLiteral("/user/push-settings"), pushSettings);
    r.post(QStringLiteral("/user/push-token"), setPushToken);
    r.del(QStringLiteral("/user/push-token"), clearPushToken);
}

} // namespace lirune::testserver
