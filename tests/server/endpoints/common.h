#pragma once

#include "server/backend.h"
#include "server/domain.h"
#include "server/router.h"
#include "server/wire.h"
#include "server/ws_hub.h"

#include <QRegularExpression>

// Small helpers shared by the endpoint files.
namespace lirune::testserver {

inline bool validUsername(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{5,20}$"));
    return re.match(name).hasMatch();
}

// A chat the signed-in user may read: a member's chat, or a public group/channel.
inline Chat &readableChat(RequestContext &ctx, const QString &uuid) {
    Chat &c = ctx.chatParam(uuid);
    if (c.member(ctx.user->id) || (c.isPublic && c.type != 1)) return c;
    throw ApiError(403, QStringLiteral("没有权限访问该会话"));
}

inline Json frame(const char *type) {
    Json j = Json::object();
    j["type"] = type;
    return j;
}

inline QString idText(qint64 id) { return QString::number(id); }

} // namespace lirune::testserver
