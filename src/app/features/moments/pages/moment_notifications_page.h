#pragma once

#include "core/async/listeners.h"
#include "core/json/json_fwd.h"
#include "features/moments/utils/tab_swipe.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QPainter;
class QStackedLayout;

namespace lirune {

class ApiClient;
class IconButton;
class NotificationListRows;
class NotificationTabBar;
namespace ui {
class PullGestureFilter;
class PullToRefresh;
class VirtualListView;
}

// The signed-in user's view of moments: their own moments ("我的动态"), the
// moments they liked ("我的点赞") and what others did to their moments
// ("收到的": comments, replies and likes, newest first). From here the user
// opens a moment, makes an own moment public or private, deletes it, or
// empties the received list (on this page only: the next load brings the
// items back). Opening the page resets the feed's unread count. A sideways
// swipe over a tab's list (or its empty view) turns to the next tab.
class MomentNotificationsPage final : public QWidget {
public:
    enum Tab { myMoments = 0, myLikes = 1, received = 2 };

    explicit MomentNotificationsPage(bool isDesktop, QWidget *parent = nullptr);
    ~MomentNotificationsPage() override;

    // Reloads the three lists, one request after another; the tab views give
    // way to a progress indicator meanwhile.
    QCoro::Task<void> loadData();

    bool isLoading() const { return _isLoading; }
    const QList<Json> &items(Tab tab) const { return _lists[size_t(tab)]; }
    int currentTab() const;
    void setCurrentTab(Tab tab);
    NotificationTabBar *tabBar() const { return _tabBar; }
    ui::VirtualListView *listView(Tab tab) const { return _views[size_t(tab)]; }
    NotificationListRows *rows(Tab tab) const { return _rows[size_t(tab)].get(); }
    bool showsEmpty(Tab tab) const;
    bool showsClearButton() const;
    IconButton *clearButton() const { return _clear; }

    // What the taps do (row clicks call these).
    void openMomentItem(const Json &item);
    QCoro::Task<void> openReceivedItem(Json item);
    QCoro::Task<void> showMomentActions(Json item);
    QCoro::Task<void> confirmDeleteMoment(QString momentId);
    QCoro::Task<void> deleteMoment(QString momentId);
    QCoro::Task<void> toggleMomentVisibility(QString momentId, bool isPrivate);
    QCoro::Task<void> showClearConfirmDialog();
    void clearAllNotifications();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _render();
    void _close();
    void _placeTabBar();
    // What lies under the tab bar (the current tab's rows), in its coordinates.
    void _paintUnderTabBar(QPainter &p, const QRect &area);
    void _onRowClicked(Tab tab, int row, QPoint local);
    // Feeds a tab page's mouse event to the swipe; true when it ends one.
    bool _followSwipe(QEvent *event);
    QWidget *_buildEmpty(Tab tab);

    bool _isDesktop;
    bool _dark;
    std::shared_ptr<ApiClient> _client;
    bool _isLoading = true;
    bool _clearedUnread = false;
    std::array<QList<Json>, 3> _lists;
    IconButton *_back = nullptr;
    IconButton *_clear = nullptr;
    NotificationTabBar *_tabBar = nullptr;
    QWidget *_bodyHost = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_tabsHost = nullptr;
    QStackedLayout *_tabs = nullptr;
    std::array<ui::VirtualListView *, 3> _views{};
    std::array<QWidget *, 3> _empties{};
    std::array<std::unique_ptr<NotificationListRows>, 3> _rows;
    std::array<Listeners<int, QPoint>::Subscription, 3> _clickSubs;
    std::unique_ptr<ui::PullToRefresh> _pull;
    std::unique_ptr<ui::PullGestureFilter> _pullGestures;
    QWidget *_pullIndicator = nullptr;
    TabSwipe _swipe;
};

} // namespace lirune
