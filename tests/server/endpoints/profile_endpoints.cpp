#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

#include <algorithm>

namespace lirune::testserver {
namespace {

User &otherUser(RequestContext &ctx) {
    User *u = ctx.store.userByAnyId(ctx.param(QStringLiteral("userId")));
    if (!u) throw ApiError(404, QStringLiteral("用户不存在"));
    return *u;
}

// Another user's public profile (by numeric id or uuid).
HttpResponse profile(RequestContext &ctx) {
    const User &u = otherUser(ctx);
    Json j = Json::object();
    j["id"] = utf8(QString::number(u.id));
    j["uuid"] = utf8(u.uuid);
    j["username"] = utf8(u.username);
    j["nickname"] = utf8(u.nickname);
    j["avatar"] = u.avatar.isEmpty() ? Json(nullptr) : Json(utf8(u.avatar));
    j["bio"] = u.bio.isEmpty() ? Json(nullptr) : Json(utf8(u.bio));
    j["nickname_color"] = u.nicknameColor.isEmpty() ? Json(nullptr) : Json(utf8(u.nicknameColor));
    j["emoji_avatar"] = u.emojiAvatar.isEmpty() ? Json(nullptr) : Json(utf8(u.emojiAvatar));
    j["status"] = ctx.hub.isOnline(u.id) ? 1 : 0;
    if (u.lastSeenUs) j["last_seen"] = utf8(Store::iso(u.lastSeenUs));
    return okResponse(j);
}

// The groups both users belong to, in the order the chats were created.
HttpResponse commonGroups(RequestContext &ctx) {
    const User &u = otherUser(ctx);
    Json groups = Json::array();
    for (Chat *c : ctx.store.chatsOf(ctx.user->id, true)) {
        if (c->type != 2 || c->status == 2 || !c->member(u.id)) continue;
        Json g = Json::object();
        g["id"] = utf8(c->uuid);
        g["uuid"] = utf8(c->uuid);
        g["name"] = utf8(c->name);
        if (!c->avatar.isEmpty()) g["avatar"] = utf8(c->avatar);
        g["member_count"] = qint64(c->members.size());
        groups.push_back(g);
    }
    return okResponse(Json{{"groups", groups}});
}

HttpResponse blockedList(RequestContext &ctx) {
    Json list = Json::array();
    for (qint64 id : ctx.user->blocked)
        if (const User *b = ctx.store.user(id)) {
            Json e = Json::object();
            e["id"] = b->id;
            e["user_id"] = utf8(b->uuid);
            e["uuid"] = utf8(b->uuid);
            e["username"] = utf8(b->username);
            e["nickname"] = utf8(b->nickname);
            if (!b->avatar.isEmpty()) e["avatar"] = utf8(b->avatar);
            list.push_back(e);
        }
    return okResponse(Json{{"list", list}});
}

HttpResponse block(RequestContext &ctx) {
    User *other = ctx.store.userByAnyId(ctx.str("user_id"));
    if (!other) throw ApiError(404, QStringLiteral("用户不存在"));
    if (other->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能屏蔽自己"));
    auto &b = ctx.user->blocked;
    if (std::find(b.begin(), b.end(), other->id) == b.end()) b.push_back(other->id);
    return okResponse(nullptr, QStringLiteral("已屏蔽"));
}

HttpResponse unblock(RequestContext &ctx) {
    const User &other = otherUser(ctx);
    auto &b = ctx.user->blocked;
    b.erase(std::remove(b.begin(), b.end(), other.id), b.end());
    return okResponse(nullptr, QStringLiteral("已解除屏蔽"));
}

HttpResponse clearChat(RequestContext &ctx) {
    ctx.memberChat(ctx.param(QStringLiteral("chatId")));
    return okResponse(nullptr, QStringLiteral("已清空"));
}

HttpResponse report(RequestContext &ctx) {
    const QString target = ctx.str("target_id");
    const QString type = ctx.str("target_type");
    const QString reason = ctx.str("reason");
    ctx.optStr("description");
    static const QStringList kinds{QStringLiteral("user"), QStringLiteral("group"), QStringLiteral("channel"),
                                   QStringLiteral("moment")};
    if (target.isEmpty() || !kinds.contains(type)) badRequest(QStringLiteral("target"));
    if (reason.isEmpty()) throw ApiError(400, QStringLiteral("请选择举报原因"));
    return okResponse(nullptr, QStringLiteral("举报成功"));
}

} // namespace

void registerProfileEndpoints(Router &r) {
    r.get(QStringLiteral("/user/blocked"), blockedList);
    r.post(QStringLiteral("/user/blocked"), block);
    r.del(QStringLiteral("/user/blocked/{userId}"), unblock);
    r.get(QStringLiteral("/user/{userId}"), profile);
    r.get(QStringLiteral("/user/{userId}/common-groups"), commonGroups);
    r.post(QStringLiteral("/chat/{chatId}/clear"), clearChat);
    r.post(QStringLiteral("/report"), report);
}

} // namespace lirune::testserver
