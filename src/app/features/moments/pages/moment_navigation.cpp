/*
 * Turns a tap in the moments feature into a pushed page, a router location or a picture overlay.
 * Detail, publish, search and notifications pages are built here and go through one push helper,
 * which picks the navigator and hands back the push's future. Profiles take the router instead,
 * once the user id has been encoded as a path segment. Picture taps have their index checked and
 * then open the pager in its viewer or preview form.
 */
#include "features/moments/pages/moment_navigation.h"

#include "core/router/app_router.h"
#include "core/router/location.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_image_pager.h"
#include "features/moments/pages/moment_publish_page.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/pages/moment_notifications_page.h"

namespace lirune {

namespace {

// The result can still be null when `context` has no navigator around it either, so the caller has
// to test it.
ui::Navigator *momentRootNavigator(QWidget *context) {
    if (ui::Navigator *root = router::rootNavigatorKey.currentState()) return root;
    return ui::Navigator::of(context);
}

// An already completed future with an invalid QVariant: callers can await or chain on it just as
// after a real push.
SharedFuture<QVariant> momentNothing() {
    Completer<QVariant> none;
    none.complete(QVariant());
    return none.future();
}

SharedFuture<QVariant> momentPush(QWidget *context, QWidget *page, ui::PageKind kind, const QString &name) {
    ui::Navigator *nav = momentRootNavigator(context);
    if (!nav) {
        // The page was created without a parent and no navigator takes it over, so it has to be
        // freed here.
        delete page;
        return momentNothing();
    }
    ui::RouteSettings settings;
    settings.name = name;
    return nav->push(page, kind, settings);
}

} // namespace

SharedFuture<QVariant> MomentNavigation::openDetail(QWidget *context, const Moment &moment, bool showComments) {
    return momentPush(context, new MomentDetailPage(moment, showComments, false), ui::PageKind::slide,
                      QStringLiteral("momentDetail"));
}

void MomentNavigation::openUserProfile(QWidget *context, const QString &userId) {
    const auto segment = encodePathSegment(userId);
    router::AppRouter *router = router::AppRouter::of(context);
    if (!segment || !router) return;
    (void)router->push(QStringLiteral("/user/") + *segment);
}

void MomentNavigation::openUserProfile(QWidget *context, const QString &userId, const QString &name,
                                       const std::optional<QString> &avatar) {
    const auto segment = encodePathSegment(userId);
    router::AppRouter *router = router::AppRouter::of(context);
    if (!segment || !router) return;
    // The name is sent even when empty, whereas the avatar is left out unless it has text.
    router::QueryList query{{QStringLiteral("name"), name}};
    if (avatar && !avatar->isEmpty()) query.emplace_back(QStringLiteral("avatar"), *avatar);
    (void)router->push(router::buildLocation(QStringLiteral("/user/") + *segment, query));
}

SharedFuture<QVariant> MomentNavigation::openPublish(QWidget *context, bool dark) {
    return momentPush(context, new MomentPublishPage(dark, false), ui::PageKind::modal, QStringLiteral("momentPublish"));
}

SharedFuture<QVariant> MomentNavigation::openSearch(QWidget *context) {
    return momentPush(context, new MomentSearchPage(false), ui::PageKind::slide, QStringLiteral("momentSearch"));
}

SharedFuture<QVariant> MomentNavigation::openNotifications(QWidget *context) {
    return momentPush(context, new MomentNotificationsPage(false), ui::PageKind::slide,
                      QStringLiteral("momentNotifications"));
}

MomentImagePager *MomentNavigation::openImages(QWidget *context, const QStringList &paths, int index,
                                              const QString &momentId, HeroSource hero) {
    // An index outside the list opens nothing here instead of being clamped by the pager: index 3
    // of 3 pictures gives nullptr, not the last picture.
    if (index < 0 || index >= paths.size()) return nullptr;
    return MomentImagePager::open(context, paths, index, momentId, MomentImagePager::Form::viewer, std::move(hero));
}

MomentImagePager *MomentNavigation::openImagePreview(QWidget *context, const QStringList &paths, int index) {
    if (index < 0 || index >= paths.size()) return nullptr;
    return MomentImagePager::open(context, paths, index, QString(), MomentImagePager::Form::preview);
}

} // namespace lirune
