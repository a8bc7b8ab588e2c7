#pragma once

#include "core/router/location.h"

#include <optional>

class QWidget;

namespace lirune::router {

class AppRouter;

// Opens chats and profiles as routes of the router. When a page of the same
// path is already on the stack it pops back to it (at most 30 pages) instead
// of pushing a copy; that page keeps the values it was opened with.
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

    // The path and query each operation opens.
    static std::pair<QString, QueryList> chatTarget(const QString &chatId, const QString &type,
                                                    const std::optional<QString> &avatar,
                                                    const std::optional<QString> &name);
    static std::pair<QString, QueryList> userProfileTarget(const QString &userId, const QString &name,
                                                           const std::optional<QString> &avatar,
                                                           const std::optional<QString> &chatId);
    static std::pair<QString, QueryList> groupProfileTarget(const QString &groupId, const QString &name,
                                                            const std::optional<QString> &avatar);
    static std::pair<QString, QueryList> channelProfileTarget(const QString &channelId, const QString &name,
                                                              const std::optional<QString> &avatar);

    static void openReusing(AppRouter &router, const QString &path, const QueryList &query);
    // Pops back to a page whose path equals `location`; true when it is on top then.
    static bool popToExisting(AppRouter &router, const QString &location);

    static constexpr int kMaxPops = 30;
};

} // namespace lirune::router
