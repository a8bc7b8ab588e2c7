#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/services/api/models/chat_media_counts.h"
#include "features/chat/providers/chat_detail_provider.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace lirune {

class ChatById;

// One channel: avatar, name and subscriber count, the mute and search
// buttons, description and handle, the counts of the media shared in it,
// the subscribers and subscribe requests for administrators, sharing and
// reporting, the subscribe section for visitors, and a more menu (edit,
// unsubscribe, disband) by the viewer's role. A routed page (isDesktop
// false: centred, at most 600 px wide) or the home's right-hand panel.
class ChannelProfilePage final : public QWidget {
public:
    static constexpr int kMaxBodyWidth = 600;

    ChannelProfilePage(QString channelId, std::optional<QString> name, std::optional<QString> avatar, bool isDesktop,
                       QWidget *parent = nullptr);
    ~ChannelProfilePage() override;

    QString channelId() const { return _channelId; }
    QString shownName() const;
    std::optional<Chat> chat() const;
    bool detailsLoading() const;
    int myRole() const;
    // The text "分享频道" copies.
    QString shareText() const;

    // ---- operations (rows, buttons and sheets run them; tests too)
    QCoro::Task<void> subscribeChannel();
    void showMediaList(const QString &title, const QString &type);
    void searchMessages();
    void showSubscriberList();
    void showJoinRequests();
    void shareChannel();
    void showReportDialog();
    QCoro::Task<void> submitReport(QString reason);
    void showMoreMenu();
    void editChannel();
    void showLeaveDialog();
    QCoro::Task<void> leaveChannel();
    void showDisbandDialog();
    QCoro::Task<void> disbandChannel();
    void close();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> _loadMediaCounts(QPointer<ChannelProfilePage> self);
    void _showMessage(const QString &text, int durationMs = 4000);
    void _closeSheets();
    void _requestRebuild();
    void _rebuild();
    QWidget *_buildSections();
    bool _muted() const;

    AppContainer *_container = nullptr;
    QString _channelId;
    std::optional<QString> _name;
    std::optional<QString> _avatar;
    bool _isDesktop;
    std::optional<ChatMediaCounts> _mediaCounts;
    QSet<QString> _officialChats;
    FamilyRef<ChatDetailValue> _detail;
    FamilyRef<ChatById> _row;
    Listeners<>::Subscription _detailSubscription;
    QList<QMetaObject::Connection> _connections;
    QScrollArea *_scroll = nullptr;
    QWidget *_topBar = nullptr;
    bool _rebuildPending = false;
};

} // namespace lirune
