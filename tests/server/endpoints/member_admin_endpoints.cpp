#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

// What administrators do to a group or channel from its profile: change a
// member's role (2 administrator, 1 member), mute and unmute, remove and add
// members, and dissolve the chat.
namespace lirune::testserver {
namespace {

Chat &adminChat(RequestContext &ctx, int minRole = 2) {
    Chat &c = ctx.memberChat(ctx.param(QStringLiteral("chatId")));
    if (ctx.me(c).role < minRole)
        throw ApiError(403, minRole >= 3 ? QStringLiteral("只有创建者可以执行此操作") : QStringLiteral("需要管理员权限"));
    return c;
}

// The member a request names, who must not be the owner and, for an
// administrator acting, not another administrator.
Member &targetMember(RequestContext &ctx, Chat &c, const QString &userId) {
    User *u = ctx.store.userByAnyId(userId);
    Member *m = u ? c.member(u->id) : nullptr;
    if (!m) throw ApiError(404, QStringLiteral("该用户不在会话中"));
    if (m->role == 3) throw ApiError(403, QStringLiteral("不能对创建者执行此操作"));
    if (ctx.me(c).role == 2 && m->role == 2) throw ApiError(403, QStringLiteral("不能对管理员执行此操作"));
    return *m;
}

HttpResponse setRole(RequestContext &ctx) {
    Chat &c = adminChat(ctx, 3);
    const qint64 role = ctx.integer("role");
    if (role != 1 && role != 2) badRequest(QStringLiteral("role"));
    Member &m = targetMember(ctx, c, ctx.param(QStringLiteral("userId")));
    ops::setMemberRole(ctx.be, c, m.userId, int(role));
    return okResponse();
}

HttpResponse mute(RequestContext &ctx) {
    Chat &c = adminChat(ctx);
    const qint64 minutes = ctx.integer("duration");
    if (minutes < 0) badRequest(QStringLiteral("duration"));
    Member &m = targetMember(ctx, c, ctx.str("user_id"));
    ops::setMemberMuted(ctx.be, c, m.userId, true, minutes);
    return okResponse();
}

HttpResponse unmute(RequestContext &ctx) {
    Chat &c = adminChat(ctx);
    Member &m = targetMember(ctx, c, ctx.str("user_id"));
    ops::setMemberMuted(ctx.be, c, m.userId, false, 0);
    return okResponse();
}

HttpResponse remove(RequestContext &ctx) {
    Chat &c = adminChat(ctx);
    Member &m = targetMember(ctx, c, ctx.param(QStringLiteral("userId")));
    ops::removeMember(ctx.be, c, m.userId);
    return okResponse();
}

HttpResponse add(RequestContext &ctx) {
    Chat &c = adminChat(ctx);
    const QStringList ids = ctx.strList("user_ids");
    if (ids.isEmpty()) badRequest(QStringLiteral("user_ids"));
    for (const QString &id : ids) {
        User *u = ctx.store.userByAnyId(id);
        if (!u) throw ApiError(404, QStringLiteral("用户不存在: ") + id);
        if (!c.member(u->id)) ctx.store.addMember(c, u->id, 1);
    }
    Json f = frame("chat_update");
    f["chat_id"] = utf8(c.uuid);
    ctx.hub.sendToChat(c, f);
    return okResponse();
}

HttpResponse dissolve(RequestContext &ctx) {
    Chat &c = adminChat(ctx, 3);
    if (c.type == 1) throw ApiError(400, QStringLiteral("私聊不能解散"));
    ops::dissolveChat(ctx.be, c);
    return okResponse();
}

} // namespace

void registerMemberAdminEndpoints(Router &r) {
    r.put(QStringLiteral("/chat/{chatId}/members/{userId}/role"), setRole);
    r.post(QStringLiteral("/chat/{chatId}/mute"), mute);
    r.post(QStringLiteral("/chat/{chatId}/unmute"), unmute);
    r.del(QStringLiteral("/chat/{chatId}/members/{userId}"), remove);
    r.post(QStringLiteral("/chat/{chatId}/members"), add);
    r.del(QStringLiteral("/chat/{chatId}"), dissolve);
}

} // namespace lirune::testserver
