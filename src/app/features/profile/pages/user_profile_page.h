#pragma once

#include "features/profile/widgets/profile_scroll_body.h"
#include "core/async/scheduler.h"
#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/call/call_models.h"

#include <QCoroTask>
#include <QImage>
#include <QSet>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QScrollArea;

namespace lirune {

class AppContainer;
class AvatarFullScreen;
class ProfileActionButton;
struct ContactItem;

// What the user profile page knows of the shown user; created with the page
// and dropped with it.
struct UserProfileState {
    bool isLoading = true;
    std::optional<QString> username, nickname, bio, emojiAvatar;
    std::optional<QString> avatar;        // absolute once loaded
    std::optional<QString> nicknameColor; // style string
    std::optional<QString> loadedUserId;  // the profile's "id" as text
    std::optional<QString> uuid;          // the user's uuid once known (caches, then the profile)
    bool isOnline = false;
    std::optional<Timestamp> lastSeen;
    bool isContact = false;
    bool isBlocked = false;
    bool isMuted = false;
    bool isStartingChat = false;
    std::optional<QString> privateChatId;
    std::optional<ChatMediaCounts> mediaCounts;
    QList<std::shared_ptr<const Json>> commonGroups; // group records as the server sent them
};

// Another user (or the signed-in user) as the signed-in user sees them: the
// coloured header with avatar, name, emoji status, badge and presence, the
// message / call / video / mute buttons, user name and bio, the counts of the
// private chat's media, the groups in common, and the block and report rows.
// A routed page (isDesktop false: centred, at most 600 px wide, the back
// arrow pops) or the home's right-hand panel (isDesktop true: the back arrow
// closes the panel). Answers that arrive after the page closed change nothing.
class UserProfilePage final : public QWidget {
public:
    static constexpr int kHeaderBand = 450;
    static constexpr int kAvatarSize = 100;
    static constexpr qint64 kCommonGroupsDelayMs = 600;
    static constexpr qint64 kMediaCountsDelayMs = 900;

    UserProfilePage(QString userId, std::optional<QString> name, std::optional<QString> avatar,
                    std::optional<QString> chatId, bool isDesktop, QWidget *parent = nullptr);
    ~UserProfilePage() override;

    const UserProfileState &state() const { return _state; }
    QString userId() const { return _userId; }
    bool isDesktop() const { return _isDesktop; }
    QString displayName() const;
    bool isCurrentUser() const;
    QString onlineStatusText() const;
    // The two-colour gradient of the header band.
    std::pair<QColor, QColor> backgroundGradient() const;
    // The text "分享联系人" copies: name, "@" user name and bio on three lines, trimmed.
    QString shareText() const;
    // The card sent as a contact-card message.
    Json contactCard() const;

    // ---- operations (buttons, rows and sheets run them; tests too)
    QCoro::Task<void> startChat();
    QCoro::Task<void> startCall(CallType type);
    QCoro::Task<void> toggleMute();
    void showMoreOptions();
    QCoro::Task<void> toggleContact();
    void showBlockDialog();
    QCoro::Task<void> blockUser();
    void showUnblockDialog();
    QCoro::Task<void> unblockUser();
    void showClearChatDialog();
    QCoro::Task<void> clearChatHistory();
    void showMediaList(const QString &titleKey, const QString &type);
    void showCommonGroups();
    void showReportPage();
    // The avatar large over the dimmed window; a tap closes it.
    AvatarFullScreen *showAvatarFullScreen();
    void shareContact();
    void sendContactCard();
    QCoro::Task<void> sendCardTo(QString friendId, QString friendName);
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _primeNicknameColorFromCaches();
    void _primeUuidFromCaches();
    void _checkIsContact();
    bool _contactMatchesUser(const ContactItem &contact) const;
    void _loadMuteStatus(const QString &chatId);
    void _setupUserStatusListener();
    void _removeUserStatusListener();
    static QCoro::Task<void> _loadUserInfo(QPointer<UserProfilePage> self);
    static QCoro::Task<void> _loadBlockStatus(QPointer<UserProfilePage> self);
    static QCoro::Task<void> _loadCommonGroups(QPointer<UserProfilePage> self);
    static QCoro::Task<void> _loadMediaCounts(QPointer<UserProfilePage> self);
    void _findPrivateChatAndLoadCounts();
    void _copyToClipboard(const QString &text);
    void _showMessage(const QString &text, std::optional<QColor> color = {}, int durationMs = 4000);
    void _requestRebuild();
    void _rebuild();
    QWidget *_buildHeader();
    QWidget *_buildActionButtons();
    QWidget *_buildSections();
    void _placeTopBar();
    QString _nameOrUser() const;
    QString _shownNameOrUser() const;
    QString _nameOr(const QString &fallback) const;

    AppContainer *_container = nullptr;
    QString _userId;
    std::optional<QString> _name;
    std::optional<QString> _avatar;
    std::optional<QString> _chatId;
    bool _isDesktop;
    UserProfileState _state;
    QSet<QString> _officialUsers;
    std::optional<QString> _userStatusHandlerId;
    QScrollArea *_scroll = nullptr;
    QWidget *_topBar = nullptr;
    ProfileRebuildRequests _rebuilds{this, [this] { _rebuild(); }};
    TimerHandle _commonGroupsTimer;
    TimerHandle _mediaCountsTimer;
    QList<QMetaObject::Connection> _connections;
    QImage _pattern;
    QPointer<AvatarFullScreen> _avatarFullScreen;
};

} // namespace lirune
