#pragma once

#include "core/router/location.h"

#include <optional>

class QWidget;

namespace lirune::router {

class AppRouter;

// The path (ids encoded as one segment each) and the query of a page.
using NavigationTarget = std::pair<QString, QueryList>;

// Opens chats and profiles as routes of the router. When a page of the same
// path is already on the stack it pops back to it (at most 30 pages) instead
// of pushing a copy; that page keeps the values it was opened with. Ids go
// into the path percent-encoded as one segment (the route parser decodes
// them); an id that cannot be one segment (empty, "." or "..") opens nothing.
class AppNavigation {
public:
    static void openChat(QWidget *context, const QString &chatId, const QString &name, const QString &type,
                         const std::optional<QString> &avatar = std::nullopt);
    // type: "private", "group" or "channel".
    static void openChatWithRouter(AppRouter &router, const QString &chatId, const QString &type,
                                   const std::optional<QString> &avatar = std::nullopt,
                                   const std::optional<QString> &name = std::nullopt);
    static void openUserProfile(QWidget *context, const QString &userId, const QString &name,
                                const std::optional<QString> &avatar = std::nullopt,
                                const std::optional<QString> &chatId = std::nullopt);
    static void openGroupProfile(QWidget *context, const QString &groupId, const QString &name,
                                 const std::optional<QString> &avatar = std::nullopt);
    static void openChannelProfile(QWidget *context, const QString &channelId, const QString &name,
                                   const std::optional<QString> &avatar = std::nullopt);

    // The path and query each operation opens; none for a refused id.
    static std::optional<NavigationTarget> chatTarget(const QString &chatId, const QString &type,
                                                      const std::optional<QString> &avatar,
                                                      const std::optional<QString> &name);
    static std::optional<NavigationTarget> userProfileTarget(const QString &userId, const QString &name,
                                                             const std::optional<QString> &avatar,
                                                             const std::optional<QString> &chatId);
    static std::optional<NavigationTarget> groupProfileTarget(const QString &groupId, const QString &name,
                                                              const std::optional<QString> &avatar);
    static std::optional<NavigationTarget> channelProfileTarget(const QString &channelId, const QString &name,
                                                                const std::optional<QString> &avatar);

    static void openReusing(AppRouter &router, const QString &path, const QueryList &query);
    // Pops back to a page whose path equals `location`; true when it is on top then.
    static bool popToExisting(AppRouter &router, const QString &location);

    static constexpr int kMaxPops = 30;
};

} // namespace lirune::router
