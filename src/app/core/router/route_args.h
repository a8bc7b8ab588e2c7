#pragma once

#include "core/router/route_state.h"
#include "core/services/api/models/chat_type.h"

namespace lirune::router {


// What each route hands its page, read from the location.
struct ChatRouteArgs {
    QString chatId;
    QString name;                  // query "name", default empty
    std::optional<QString> avatar; // query "avatar"
    ChatType type = ChatType::private_; // query "type" by name; private when absent or unknown
    std::optional<QString> action; // query "action"
    std::optional<QString> jumpTo; // query "jump_to": a message to bring into view once the chat has loaded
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
