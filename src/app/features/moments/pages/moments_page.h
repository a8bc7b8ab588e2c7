#pragma once

#include "core/json/timestamp.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class ApiClient;
class IconButton;
enum class DesktopPanelType;
class MomentFeedView;
class MomentNotifier;
struct Moment;

// The moments feed screen, titled "广场": a bar with the publish,
// notifications and search buttons lying over the painted waterfall of
// moment cards. Shown in the desktop home's moments tab (isDesktop) or on
// the route "/moments".
//
// Once shown while signed in it initializes the feed and counts the
// notifications received since the bell was last tapped (the red dot).
// Cards open the moment's detail; a long press opens the moment menu. In the
// desktop home the detail, publish, notifications and search pages open in
// the right-hand panel; on the route they are pushed.
class MomentsPage final : public QWidget {
public:
    static constexpr int kBarHeight = 70;

    explicit MomentsPage(bool isDesktop = false, QWidget *parent = nullptr);
    ~MomentsPage() override;

    bool isDesktop() const { return _isDesktop; }
    MomentFeedView *feedView() const { return _feed; }
    int notificationCount() const { return _notificationCount; }
    std::optional<Timestamp> lastReadTime() const { return _lastRead; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _start();
    void _loadLastReadTime();
    void _loadNotificationCount();
    void _setNotificationCount(int count);
    void _markNotificationsAsRead();
    void _onBell();
    void _openMomentDetail(const Moment &moment);
    // In the desktop home: the right-hand panel of that kind.
    void _openPanel(DesktopPanelType type, const QString &id);
    void _showCardPopupMenu(QPoint globalPos, const Moment &moment);
    void _applyTheme();
    void _applyLanguage();
    static QCoro::Task<void> _runCardMenu(QPointer<MomentsPage> self, QPoint globalPos, Moment moment);
    static QCoro::Task<void> _runNotificationCount(QPointer<MomentsPage> self);

    bool _isDesktop;
    bool _started = false;
    std::shared_ptr<MomentNotifier> _notifier;
    std::shared_ptr<ApiClient> _client;
    QWidget *_bar = nullptr;
    QLabel *_title = nullptr;
    IconButton *_publish = nullptr;
    IconButton *_bell = nullptr;
    IconButton *_search = nullptr;
    QWidget *_dot = nullptr;
    MomentFeedView *_feed = nullptr;
    int _notificationCount = 0;
    std::optional<Timestamp> _lastRead;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
