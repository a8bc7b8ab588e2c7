#pragma once

#include "core/async/shared_future.h"
#include "features/moments/providers/moment.h"
#include "features/moments/widgets/moment_hero.h"

#include <QStringList>
#include <QVariant>

class QWidget;

namespace lirune {

class MomentImagePager;

// Where the moments pages lead, as routed pages on the root navigator (the
// navigator of `context` when there is no root one).
class MomentNavigation {
public:
    // MomentDetailPage of the moment, sliding in.
    static SharedFuture<QVariant> openDetail(QWidget *context, const Moment &moment, bool showComments);
    // The author's or a commenter's profile: "/user/" and the id as one path
    // segment (an id cannot reach another route).
    static void openUserProfile(QWidget *context, const QString &userId);
    static void openUserProfile(QWidget *context, const QString &userId, const QString &name,
                                const std::optional<QString> &avatar);

    // MomentPublishPage, rising from the bottom on the root navigator.
    static SharedFuture<QVariant> openPublish(QWidget *context, bool dark);
    // MomentSearchPage, sliding in.
    static SharedFuture<QVariant> openSearch(QWidget *context);
    // MomentNotificationsPage, sliding in; the future completes when it is closed.
    static SharedFuture<QVariant> openNotifications(QWidget *context);
    // The pictures of a moment from the tapped one, in the moment image
    // viewer (the list card's pictures) or the moment image pager (the
    // detail page's pictures); `paths` as the moment stores them.
    static MomentImagePager *openImages(QWidget *context, const QStringList &paths, int index, const QString &momentId,
                                        HeroSource hero = {});
    static MomentImagePager *openImagePreview(QWidget *context, const QStringList &paths, int index);
};

} // namespace lirune
