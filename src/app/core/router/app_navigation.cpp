#include "core/router/app_navigation.h"

#include "core/router/app_router.h"
#include "core/utils/path_segment.h"

namespace lirune::router {
namespace {
bool given(const std::optional<QString> &v) { return v && !v->isEmpty(); }

// prefix + the id as one encoded path segment + suffix; none for an id that
// cannot be a segment (it would address another page).
std::optional<QString> idPath(const char *prefix, const QString &id, const char *suffix = "") {
    const std::optional<QString> segment = encodePathSegment(id);
    if (!segment) return std::nullopt;
    return QLatin1String(prefix) + *segment + QLatin1String(suffix);
}

// Group and channel profiles: "name" when not empty, "avatar" when given and not empty.
std::optional<NavigationTarget> namedProfileTarget(const std::optional<QString> &path, const QString &name,
                                                   const std::optional<QString> &avatar) {
    if (!path) return std::nullopt;
    QueryList q;
    if (!name.isEmpty()) q.emplace_back(QStringLiteral("name"), name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    return NavigationTarget{*path, q};
}

void openTarget(QWidget *context, const std::optional<NavigationTarget> &target) {
    if (!target) return;
    if (AppRouter *router = AppRouter::of(context)) AppNavigation::openReusing(*router, target->first, target->second);
}
} // namespace

std::optional<NavigationTarget> AppNavigation::chatTarget(const QString &chatId, const QString &type,
                                                          const std::optional<QString> &avatar,
                                                          const std::optional<QString> &name) {
    const std::optional<QString> path = idPath("/chat/", chatId);
    if (!path) return std::nullopt;
    QueryList q;
    if (given(name)) q.emplace_back(QStringLiteral("name"), *name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    q.emplace_back(QStringLiteral("type"), type);
    return NavigationTarget{*path, q};
}

std::optional<NavigationTarget> AppNavigation::userProfileTarget(const QString &userId, const QString &name,
                                                                 const std::optional<QString> &avatar,
                                                                 const std::optional<QString> &chatId) {
    const std::optional<QString> path = idPath("/user/", userId);
    if (!path) return std::nullopt;
    QueryList q;
    if (!name.isEmpty()) q.emplace_back(QStringLiteral("name"), name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    if (given(chatId)) q.emplace_back(QStringLiteral("chat_id"), *chatId);
    return NavigationTarget{*path, q};
}

std::optional<NavigationTarget> AppNavigation::groupProfileTarget(const QString &groupId, const QString &name,
                                                                  const std::optional<QString> &avatar) {
    return namedProfileTarget(idPath("/group/", groupId, "/profile"), name, avatar);
}

std::optional<NavigationTarget> AppNavigation::channelProfileTarget(const QString &channelId, const QString &name,
                                                                    const std::optional<QString> &avatar) {
    return namedProfileTarget(idPath("/channel/", channelId, "/profile"), name, avatar);
}

void AppNavigation::openChat(QWidget *context, const QString &chatId, const QString &name, const QString &type,
                             const std::optional<QString> &avatar) {
    if (AppRouter *router = AppRouter::of(context)) openChatWithRouter(*router, chatId, type, avatar, name);
}

void AppNavigation::openChatWithRouter(AppRouter &router, const QString &chatId, const QString &type,
                                       const std::optional<QString> &avatar, const std::optional<QString> &name) {
    if (const auto target = chatTarget(chatId, type, avatar, name)) openReusing(router, target->first, target->second);
}

void AppNavigation::openUserProfile(QWidget *context, const QString &userId, const QString &name,
                                    const std::optional<QString> &avatar, const std::optional<QString> &chatId) {
    openTarget(context, userProfileTarget(userId, name, avatar, chatId));
}

void AppNavigation::openGroupProfile(QWidget *context, const QString &groupId, const QString &name,
                                     const std::optional<QString> &avatar) {
    openTarget(context, groupProfileTarget(groupId, name, avatar));
}

void AppNavigation::openChannelProfile(QWidget *context, const QString &channelId, const QString &name,
                                       const std::optional<QString> &avatar) {
    openTarget(context, channelProfileTarget(channelId, name, avatar));
}

void AppNavigation::openReusing(AppRouter &router, const QString &path, const QueryList &query) {
    if (popToExisting(router, path)) return;
    (void)router.push(buildLocation(path, query));
}

bool AppNavigation::popToExisting(AppRouter &router, const QString &location) {
    const auto stack = router.matches();
    const bool onStack =
        std::any_of(stack.begin(), stack.end(), [&](const AppRouter::Match &m) { return m.matchedLocation == location; });
    if (!onStack) return false;
    auto topIs = [&] {
        const auto now = router.matches();
        return !now.empty() && now.back().matchedLocation == location;
    };
    for (int pops = 0; !topIs() && router.canPop() && pops < kMaxPops; ++pops) router.pop();
    return topIs();
}

} // namespace lirune::router
