#pragma once

#include "core/router/route_state.h"

namespace lirune::router {

// The kind of chat a "/chat/" location opens.
// SEAM: the wire model's ChatType takes this place once it lands (same names
// and order: private, group, channel).
enum class RouteChatType { privateChat, group, channel };
QString routeChatTypeName(RouteChatType t); // "private", "group", "channel"
// The type whose name equals `name` exactly (case-sensitive), or nothing.
std::optional<RouteChatType> routeChatTypeFromName(const QString &name);

// What each route hands its page, read from the location.
struct ChatRouteArgs {
    QString chatId;
    QString name;                  // query "name", default empty
    std::optional<QString> avatar; // query "avatar"
    RouteChatType type = RouteChatType::privateChat; // query "type"; private when absent or unknown
    std::optional<QString> action; // query "action"
    bool isEmbedded = false;
    static ChatRouteArgs from(const RouteState &s);
};

struct ChannelRouteArgs {
    QString channelId;
    QString name; // default empty
    static ChannelRouteArgs from(const RouteState &s);
};

struct GroupEditRouteArgs {
    QString chatId;
    static GroupEditRouteArgs from(const RouteState &s);
};

struct UserProfileRouteArgs {
    QString userId;
    std::optional<QString> name, avatar, chatId;
    static UserProfileRouteArgs from(const RouteState &s);
};

struct ProfileRouteArgs { // group and channel profiles
    QString id;
    std::optional<QString> name, avatar;
    static ProfileRouteArgs from(const RouteState &s, const QString &idKey);
};

struct SetPayPasswordRouteArgs {
    bool update = false; // query "update" equals "true" exactly
    static SetPayPasswordRouteArgs from(const RouteState &s);
};

} // namespace lirune::router
