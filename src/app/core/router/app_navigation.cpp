#include "core/router/app_navigation.h"

#include "core/router/app_router.h"

namespace lirune::router {
namespace {
bool given(const std::optional<QString> &v) { return v && !v->isEmpty(); }

// Group and channel profiles: "name" when not empty, "avatar" when given and not empty.
std::pair<QString, QueryList> namedProfileTarget(const QString &path, const QString &name,
                                                 const std::optional<QString> &avatar) {
    QueryList q;
    if (!name.isEmpty()) q.emplace_back(QStringLiteral("name"), name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    return {path, q};
}

void openTarget(QWidget *context, const std::pair<QString, QueryList> &target) {
    if (AppRouter *router = AppRouter::of(context)) AppNavigation::openReusing(*router, target.first, target.second);
}
} // namespace

std::pair<QString, QueryList> AppNavigation::chatTarget(const QString &chatId, const QString &type,
                                                        const std::optional<QString> &avatar,
                                                        const std::optional<QString> &name) {
    QueryList q;
    if (given(name)) q.emplace_back(QStringLiteral("name"), *name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    q.emplace_back(QStringLiteral("type"), type);
    return {QStringLiteral("/chat/") + chatId, q};
}

std::pair<QString, QueryList> AppNavigation::userProfileTarget(const QString &userId, const QString &name,
                                                               const std::optional<QString> &avatar,
                                                               const std::optional<QString> &chatId) {
    QueryList q;
    if (!name.isEmpty()) q.emplace_back(QStringLiteral("name"), name);
    if (given(avatar)) q.emplace_back(QStringLiteral("avatar"), *avatar);
    if (given(chatId)) q.emplace_back(QStringLiteral("chat_id"), *chatId);
    return {QStringLiteral("/user/") + userId, q};
}

std::pair<QString, QueryList> AppNavigation::groupProfileTarget(const QString &groupId, const QString &name,
                                                                const std::optional<QString> &avatar) {
    return namedProfileTarget(QStringLiteral("/group/") + groupId + QStringLiteral("/profile"), name, avatar);
}

std::pair<QString, QueryList> AppNavigation::channelProfileTarget(const QString &channelId, const QString &name,
                                                                  const std::optional<QString> &avatar) {
    return namedProfileTarget(QStringLiteral("/channel/") + channelId + QStringLiteral("/profile"), name, avatar);
}

void AppNavigation::openChat(QWidget *context, const QString &chatId, const QString &name, const QString &type,
                             const std::optional<QString> &avatar) {
    if (AppRouter *router = AppRouter::of(context)) openChatWithRouter(*router, chatId, type, avatar, name);
}

void AppNavigation::openChatWithRouter(AppRouter &router, const QString &chatId, const QString &type,
                                       const std::optional<QString> &avatar, const std::optional<QString> &name) {
    auto [path, query] = chatTarget(chatId, type, avatar, name);
    openReusing(router, path, query);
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
