/*
 * Reads typed page arguments out of a RouteState. A missing path parameter comes back as an empty
 * string, because the hash lookup yields a default; optional query values keep "absent" apart from
 * "present but empty", except where value_or folds both into one default.
 */
#include "core/router/route_args.h"

namespace lirune::router {

ChatRouteArgs ChatRouteArgs::from(const RouteState &s) {
    ChatRouteArgs a;
    a.chatId = s.pathParameter(QStringLiteral("chatId"));
    a.name = s.queryParameter(QStringLiteral("name")).value_or(QString());
    a.avatar = s.queryParameter(QStringLiteral("avatar"));
    // The inner fallback covers an absent query value, the outer one a name that chatTypeFromName
    // does not know.
    a.type = chatTypeFromName(s.queryParameter(QStringLiteral("type")).value_or(QStringLiteral("private")))
                 .value_or(ChatType::private_);
    a.action = s.queryParameter(QStringLiteral("action"));
    a.jumpTo = s.queryParameter(QStringLiteral("jump_to"));
    return a;
}

ChannelRouteArgs ChannelRouteArgs::from(const RouteState &s) {
    return {s.pathParameter(QStringLiteral("channelId")), s.queryParameter(QStringLiteral("name")).value_or(QString())};
}

GroupEditRouteArgs GroupEditRouteArgs::from(const RouteState &s) { return {s.pathParameter(QStringLiteral("chatId"))}; }

UserProfileRouteArgs UserProfileRouteArgs::from(const RouteState &s) {
    return {s.pathParameter(QStringLiteral("userId")), s.queryParameter(QStringLiteral("name")),
            s.queryParameter(QStringLiteral("avatar")), s.queryParameter(QStringLiteral("chat_id"))};
}

ProfileRouteArgs ProfileRouteArgs::from(const RouteState &s, const QString &idKey) {
    return {s.pathParameter(idKey), s.queryParameter(QStringLiteral("name")), s.queryParameter(QStringLiteral("avatar"))};
}

SetPayPasswordRouteArgs SetPayPasswordRouteArgs::from(const RouteState &s) {
    // Compares an optional with a string: an absent value is unequal, and so are "TRUE" and "1".
    return {s.queryParameter(QStringLiteral("update")) == QStringLiteral("true")};
}

} // namespace lirune::router
