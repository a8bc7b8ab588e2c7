#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/api/models/chat_member.h"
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

// One group as its members and visitors see it: avatar, name and member
// count, the mute and search buttons, description and handle, the counts of
// the media shared in it, the member list (with "添加成员" and "加入请求" for
// administrators), the join section for visitors, and a more menu (edit,
// leave, dissolve) by the viewer's role. Administrators manage members from
// their rows. A routed page (isDesktop false: centred, at most 600 px wide,
// the back arrow pops) or the home's right-hand panel (the back arrow closes
// the panel). Answers that arrive after the page closed change nothing.
class GroupProfilePage final : public QWidget {
public:
    static constexpr int kMaxBodyWidth = 600;
    static constexpr int kAvatarSize = 96;

    GroupProfilePage(QString groupId, std::optional<QString> name, std::optional<QString> avatar, bool isDesktop,
                     QWidget *parent = nullptr);
    ~GroupProfilePage() override;

    QString groupId() const { return _groupId; }
    QString shownName() const;
    // The loaded chat (none while loading or when the server sent none).
    std::optional<Chat> chat() const;
    bool detailsLoading() const;
    int myRole() const;
    const std::optional<ChatMediaCounts> &mediaCounts() const { return _mediaCounts; }

    // ---- operations (rows, buttons and sheets run them; tests too)
    QCoro::Task<void> joinGroup();
    void showMediaList(const QString &title, const QString &type);
    void searchMessages();
    void showJoinRequests();
    void showMoreMenu();
    void editGroup();
    void showLeaveDialog();
    QCoro::Task<void> leaveGroup();
    void showDissolveDialog();
    QCoro::Task<void> dissolveGroup();
    void tapMember(const ChatMember &member);
    void showMemberActions(const ChatMember &member, int viewerRole);
    void openMemberProfile(const ChatMember &member);
    void showMuteOptions(const ChatMember &member);
    QCoro::Task<void> setMemberRole(ChatMember member, int role);
    QCoro::Task<void> muteMember(ChatMember member, int minutes);
    QCoro::Task<void> unmuteMember(ChatMember member);
    QCoro::Task<void> removeMember(ChatMember member);
    void showAddMemberSheet();
    void close();

    // The location a member's profile opens.
    static QString memberProfileLocation(const ChatMember &member);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> _loadMediaCounts(QPointer<GroupProfilePage> self);
    void _showMessage(const QString &text, std::optional<QColor> color = {}, int durationMs = 4000);
    void _closeSheets();
    void _requestRebuild();
    void _rebuild();
    QWidget *_buildHeader();
    QWidget *_buildButtons();
    QWidget *_buildSections();
    QWidget *_buildMembersBox();
    bool _muted() const;

    AppContainer *_container = nullptr;
    QString _groupId;
    std::optional<QString> _name;
    std::optional<QString> _avatar;
    bool _isDesktop;
    std::optional<ChatMediaCounts> _mediaCounts;
    QSet<QString> _officialChats;
    FamilyRef<ChatDetailValue> _detail;
    FamilyRef<ChatMembersValue> _members;
    FamilyRef<ChatById> _row;
    Listeners<>::Subscription _detailSubscription;
    Listeners<>::Subscription _membersSubscription;
    QList<QMetaObject::Connection> _connections;
    QScrollArea *_scroll = nullptr;
    QWidget *_topBar = nullptr;
    bool _rebuildPending = false;
};

} // namespace lirune
