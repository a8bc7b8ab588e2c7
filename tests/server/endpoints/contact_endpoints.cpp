#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

HttpResponse list(RequestContext &ctx) {
    Json rows = Json::array();
    for (qint64 id : ctx.user->contacts)
        if (const User *c = ctx.store.user(id)) rows.push_back(wire::contact(*c, ctx.hub.isOnline(id)));
    Json data = Json::object();
    data["list"] = rows;
    return okResponse(data);
}

HttpResponse add(RequestContext &ctx) {
    const QString id = ctx.str("user_id");
    User *other = ctx.store.userByAnyId(id);
    if (!other) throw ApiError(404, QStringLiteral("用户不存在"));
    if (other->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能添加自己为联系人"));
    ctx.store.addContact(ctx.user->id, other->id);
    return okResponse(nullptr, QStringLiteral("添加成功"));
}

HttpResponse remove(RequestContext &ctx) {
    User *other = ctx.store.userByAnyId(ctx.param(QStringLiteral("userId")));
    if (!other) throw ApiError(404, QStringLiteral("用户不存在"));
    ctx.store.removeContact(ctx.user->id, other->id);
    return okResponse(nullptr, QStringLiteral("删除成功"));
}

} // namespace

void registerContactEndpoints(Router &r) {
    r.get(QStringLiteral("/contact/list"), list);
    r.post(QStringLiteral("/contact/add"), add);
    r.del(QStringLiteral("/contact/{userId}"), remove);
}

} // namespace lirune::testserver
