/*
 * Shows one user's profile and keeps it current. The constructor takes what it can from the
 * contact and chat lists, starts the requests and draws at once; answers are written into _state,
 * and _rebuild then makes header, buttons, sections and top bar anew from it. The loaders are
 * coroutines that hold a QPointer to the page and test it after a wait before touching the page,
 * which may have been closed. _userId is the id the page was opened with and loadedUserId the one
 * the server sent, so contacts and status frames are matched against both.
 */
#include "features/profile/pages/user_profile_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/services/api/websocket_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "shared/providers/contact_list_notifier.h"
#include "features/chat/providers/known_user_uuid.h"
#include "features/profile/utils/presence_text.h"
#include "features/profile/widgets/avatar_full_screen.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_scroll_body.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_palette.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/official_badge.h"
#include "shared/widgets/plain_text_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QImageReader>
#include <QTimer>
#include <QVBoxLayout>

namespace lirune {
namespace {

// A plain icon button of the transparent top bar.
class ProfileTopBarButton final : public QWidget {
public:
    // The text decides the width: 40 by 40 for an icon alone, 56 by 40 when there is a text.
    ProfileTopBarButton(ProfileIconPainter icon, QString text, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _icon(std::move(icon)), _text(std::move(text)), _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(_text.isEmpty() ? 40 : 56, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An icon takes precedence over the text. Its 24 pixels start at 8, which centres it in
        // the 40 of the button: 8 + 24 + 8.
        if (_icon) _icon(p, QRectF(8, 8, 24, 24), Qt::white);
        else {
            p.setFont(theme::appFont(16));
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, _text);
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        // The tap counts on release and only inside the button, so dragging the pointer away
        // cancels it. The callback comes last because it may close the page that owns the button.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    ProfileIconPainter _icon;
    QString _text;
    std::function<void()> _onTap;
};

// The avatar of the header; a tap shows it full screen.
class TappableAvatar final : public QWidget {
public:
    TappableAvatar(const AvatarSpec &spec, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _onTap(std::move(onTap)) {
        auto *avatar = new AvatarWidget(spec, this);
        // _buildHeader and showAvatarFullScreen find the avatar by this name, so it has to stay
        // the same in all three places.
        avatar->setObjectName(QStringLiteral("profileAvatar"));
        // Lets mouse events pass through the avatar to this wrapper, which handles the tap.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(int(spec.size), int(spec.size));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

std::optional<QString> nonEmptyOrNone(const std::optional<QString> &v) {
    if (v && !v->isEmpty()) return v;
    return std::nullopt;
}

} // namespace

// Without a container nothing is loaded or listened to, and the page shows just the values passed
// in here.
UserProfilePage::UserProfilePage(QString userId, std::optional<QString> name, std::optional<QString> avatar,
                                 std::optional<QString> chatId, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _userId(std::move(userId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _chatId(std::move(chatId)), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("userProfilePage"));
    // Has to exist before _rebuild, which installs the page's body into it.
    _scroll = newProfileScroll(this, QStringLiteral("userProfileScroll"));

    if (_container) {
        // Start, in this order; nothing here waits for an answer.
        _primeNicknameColorFromCaches();
        _primeUuidFromCaches();
        // At this point only the id the page was opened with can match; _loadUserInfo repeats the
        // check once the server's id is known.
        _checkIsContact();
        // Shared by the coroutines and timers below, which can fire after the page has been
        // deleted.
        QPointer<UserProfilePage> self(this);
        (void)_loadUserInfo(self);
        _setupUserStatusListener();
        // With a known chat the mute state is read from the chat list right away; otherwise it has
        // to wait for _findPrivateChatAndLoadCounts.
        if (_chatId) _loadMuteStatus(*_chatId);
        (void)_loadBlockStatus(self);
        // Common groups and media counts start from timers, after the requests above have been
        // issued. The page may be closed within the delay, hence the test in both callbacks.
        _commonGroupsTimer = scheduler().singleShot(kCommonGroupsDelayMs, [self] {
            if (self) (void)_loadCommonGroups(self);
        });
        _mediaCountsTimer = scheduler().singleShot(kMediaCountsDelayMs, [self] {
            if (self) self->_findPrivateChatAndLoadCounts();
        });

        auto contacts = _container->read(contactListProvider);
        // Contacts can change outside this page too; _checkIsContact compares first, so a change
        // about someone else causes no rebuild.
        _connections << connect(contacts.get(), &ContactListNotifier::stateChanged, this, [this] { _checkIsContact(); });
        auto language = _container->read(i18n::languageProvider);
        // Most texts are resolved while the widgets are built, so a new language needs a full
        // rebuild.
        _connections << connect(language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { _requestRebuild(); });
        auto settings = _container->read(systemSettingsServiceProvider);
        // Page and service are parameters, not captures: a coroutine keeps its parameters in its
        // frame, while captures would live in the lambda object, which is gone at the end of this
        // statement.
        [](QPointer<UserProfilePage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
            auto users = settings->officialUsers();
            std::optional<QSet<QString>> u = co_await users;
            if (!self) co_return;
            // No answer is treated as an empty set, which means no official badge.
            self->_officialUsers = u.value_or(QSet<QString>());
            self->_requestRebuild();
        }(self, settings);
    }
    // Builds at once from what is known, so the page has content before the first answer arrives.
    _rebuild();
}

UserProfilePage::~UserProfilePage() {
    // Cut here because QObject would drop the connections only after the members of this class,
    // which the handlers use, have been destroyed.
    for (const auto &c : _connections) disconnect(c);
    _removeUserStatusListener();
}

// The fallback name sent with a call, a new chat or a shared card is one
// value in every language; the one shown follows the language.
QString UserProfilePage::_nameOrUser() const { return _name ? *_name : QStringLiteral("用户"); }

QString UserProfilePage::_shownNameOrUser() const { return _name ? *_name : i18n::currentTexts().get(u"user"); }

// The loaded nickname comes first, if it is not empty, then the name the page was opened with,
// then the fallback. A nickname of "" with the name "Mia" gives "Mia".
QString UserProfilePage::_nameOr(const QString &fallback) const {
    if (_state.nickname && !_state.nickname->isEmpty()) return *_state.nickname;
    if (_name) return *_name;
    return fallback;
}

QString UserProfilePage::displayName() const { return _nameOr(i18n::currentTexts().get(u"user")); }

// Decides between the edit button and the more button, and whether action, block and report
// controls are built. No container or no signed-in user gives false.
bool UserProfilePage::isCurrentUser() const {
    if (!_container) return false;
    const auto &auth = _container->read(authServiceProvider)->state();
    return auth.user && auth.user->uuid == _userId;
}

// Worked out at each build against the scheduler's clock at that moment.
QString UserProfilePage::onlineStatusText() const {
    return userPresenceText(_state.isLoading, _state.isOnline, _state.lastSeen, scheduler().now());
}

// An unknown colour is passed on as an empty string. paintEvent asks for the pair at each paint,
// so a colour that arrives later shows after the next rebuild.
std::pair<QColor, QColor> UserProfilePage::backgroundGradient() const {
    const AvatarGradient g = AvatarPalette::profileBackground(_state.nicknameColor.value_or(QString()));
    return {g.first, g.second};
}

// Either id of a contact may match. A page opened with "u-1" whose profile has the id "42" accepts
// a contact with the id "42" once the profile is there. An empty loaded id is left out, since it
// would match a contact whose own id is empty.
bool UserProfilePage::_contactMatchesUser(const ContactItem &contact) const {
    if (contact.uuid == _userId || contact.id == _userId) return true;
    if (_state.loadedUserId && !_state.loadedUserId->isEmpty())
        return contact.uuid == *_state.loadedUserId || contact.id == *_state.loadedUserId;
    return false;
}

// Looks in the contacts first and then in the private chats, so the header can have its colour
// before the profile arrives. A colour that is already set is kept.
void UserProfilePage::_primeNicknameColorFromCaches() {
    if (_state.nicknameColor && !_state.nicknameColor->isEmpty()) return;
    for (const ContactItem &c : _container->read(contactListProvider)->state()) {
        if (!_contactMatchesUser(c)) continue;
        if (c.nicknameColor && !c.nicknameColor->isEmpty()) {
            _state.nicknameColor = c.nicknameColor;
            return;
        }
        // The first matching contact has no colour; further contacts are not searched, but the
        // chat list still is.
        break;
    }
    for (const ChatItem &row : _container->read(chatListProvider)->state().allChats()) {
        // Only private rows stand for a user, so a group row must not lend its colour.
        if (row.type != ChatItemType::private_) continue;
        if (row.targetId == _userId || row.id == _userId) {
            if (row.nicknameColor && !row.nicknameColor->isEmpty()) _state.nicknameColor = row.nicknameColor;
            // The first matching chat ends the search, with or without a colour.
            return;
        }
    }
}

// The uuid picks the avatar's colour; a page opened by the numeric id finds it
// in the contacts or the chat list before the profile arrives.
void UserProfilePage::_primeUuidFromCaches() { _state.uuid = knownUserUuid(_container, _userId); }

// Runs at the start, on changes of the contact list and after the profile has loaded.
void UserProfilePage::_checkIsContact() {
    if (!_container) return;
    bool found = false;
    for (const ContactItem &c : _container->read(contactListProvider)->state())
        if (_contactMatchesUser(c)) {
            found = true;
            break;
        }
    // An unchanged result returns before the rebuild, which would recreate all widgets for
    // nothing.
    if (found == _state.isContact) return;
    _state.isContact = found;
    _requestRebuild();
}

// Copies the flag from the chat list's row; a chat that is not in the list leaves it as it was.
void UserProfilePage::_loadMuteStatus(const QString &chatId) {
    for (const ChatItem &row : _container->read(chatListProvider)->state().allChats())
        if (row.id == chatId) {
            _state.isMuted = row.isMuted;
            _requestRebuild();
            return;
        }
}

// The page is read without a test up to the first wait because the constructor passes itself. Each
// ending for a living page clears isLoading, so the presence line does not stay in its loading
// form.
QCoro::Task<void> UserProfilePage::_loadUserInfo(QPointer<UserProfilePage> self) {
    auto api = self->_container->read(apiClientProvider);
    const auto segment = encodePathSegment(self->_userId);
    if (!segment) {
        self->_state.isLoading = false;
        self->_requestRebuild();
        co_return;
    }
    try {
        auto request = api->get(QStringLiteral("/user/") + *segment);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code != 0 || !r.data || !r.data->is_object()) {
            self->_state.isLoading = false;
            self->_requestRebuild();
            co_return;
        }
        const JsonReader u(*r.data);
        std::optional<QString> avatar = u.textOrNull("avatar");
        // An empty avatar is left as it is, and only a real value is turned into a media address.
        if (avatar && !avatar->isEmpty()) avatar = ApiConfig::getMediaUrl(*avatar);
        // Filled as a copy and moved back at the end, so a field that makes the reader throw
        // leaves no half-written profile. The copy is taken after the wait and so keeps what other
        // loaders and the status handler stored meanwhile.
        UserProfileState next = self->_state;
        next.username = u.textOrNull("username");
        next.nickname = u.textOrNull("nickname");
        next.bio = u.textOrNull("bio");
        next.nicknameColor = u.textOrNull("nickname_color");
        next.emojiAvatar = u.textOrNull("emoji_avatar");
        next.avatar = avatar;
        next.loadedUserId = u.idTextOrNull("id");
        // The uuid found in the caches is replaced only by a real one, because the avatar's colour
        // depends on it.
        if (const auto uuid = u.textOrNull("uuid"); uuid && !uuid->isEmpty()) next.uuid = uuid;
        // A missing status counts as offline, since an empty optional is not equal to 1.
        next.isOnline = u.integerOrNull("status") == 1;
        // An answer without the field keeps the known time, while a field that is present but null
        // clears it.
        if (u.has("last_seen")) {
            const std::optional<QString> seen = u.textOrNull("last_seen");
            next.lastSeen = seen ? Timestamp::parseIso8601(*seen) : std::nullopt;
        }
        next.isLoading = false;
        self->_state = std::move(next);
        self->_requestRebuild();
        // Has to follow the state change: a contact stored under the server's id can match only
        // once loadedUserId is set.
        self->_checkIsContact();
    } catch (const std::exception &e) {
        // The exception may have come out of the wait, so the page is tested before the handler
        // writes to it.
        if (!self) co_return;
        LOG_LINE("UserProfile", QStringLiteral("Load user info error: ") + QString::fromUtf8(e.what()));
        self->_state.isLoading = false;
        self->_requestRebuild();
    }
}

// Fetches the list of blocked users and searches it for this page's id. A failed answer leaves
// isBlocked as it was.
QCoro::Task<void> UserProfilePage::_loadBlockStatus(QPointer<UserProfilePage> self) {
    auto api = self->_container->read(apiClientProvider);
    const QString userId = self->_userId;
    try {
        auto request = api->get(QStringLiteral("/user/blocked"));
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code != 0 || !r.data || !r.data->is_object()) co_return;
        const JsonReader data(*r.data);
        bool blocked = false;
        if (const Json *list = data.array("list"))
            for (const Json &entry : *list) {
                if (!entry.is_object()) continue;
                const JsonReader e(entry);
                // The uuid is read only when an entry has no user_id field.
                const QString id = e.has("user_id") ? e.idText("user_id") : e.idText("uuid");
                if (id == userId) blocked = true;
            }
        // A missing list or an absent id means not blocked, which often equals the present state
        // and then needs no rebuild.
        if (blocked != self->_state.isBlocked) {
            self->_state.isBlocked = blocked;
            self->_requestRebuild();
        }
    } catch (const std::exception &e) {
        // Touches nothing of the page, so no test is needed here.
        LOG_LINE("UserProfile", QStringLiteral("Load block status error: ") + QString::fromUtf8(e.what()));
    }
}

// Started by the timer, which has already tested the page. An id that cannot be a path segment
// leaves the list empty.
QCoro::Task<void> UserProfilePage::_loadCommonGroups(QPointer<UserProfilePage> self) {
    auto api = self->_container->read(apiClientProvider);
    const auto segment = encodePathSegment(self->_userId);
    if (!segment) co_return;
    try {
        auto request = api->get(QStringLiteral("/user/") + *segment + QStringLiteral("/common-groups"));
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0 && r.data && r.data->is_object()) {
            // Each entry is copied into an object of its own, because the answer it comes from
            // ends with this coroutine. Entries that are not objects are skipped.
            QList<std::shared_ptr<const Json>> groups;
            if (const Json *list = JsonReader(*r.data).array("groups"))
                for (const Json &g : *list)
                    if (g.is_object()) groups.append(std::make_shared<const Json>(g));
            self->_state.commonGroups = groups;
        }
        self->_requestRebuild();
    } catch (const std::exception &) {
        if (self) self->_requestRebuild();
    }
}

// Finds the chat that mute and media lists work on. A chat id given to the page is taken as it is;
// otherwise the first private row that matches the user supplies both the id and the mute state.
void UserProfilePage::_findPrivateChatAndLoadCounts() {
    if (_chatId && !_chatId->isEmpty()) {
        _state.privateChatId = _chatId;
        (void)_loadMediaCounts(QPointer<UserProfilePage>(this));
        _loadMuteStatus(*_chatId);
        return;
    }
    for (const ChatItem &row : _container->read(chatListProvider)->state().allChats()) {
        if (row.type != ChatItemType::private_) continue;
        // The user may appear as the row's target id, its target uuid or the row's own id,
        // depending on which kind of id the page was opened with.
        if (row.targetId == _userId || row.targetUuid == _userId || row.id == _userId) {
            _state.privateChatId = row.id;
            _state.isMuted = row.isMuted;
            _requestRebuild();
            (void)_loadMediaCounts(QPointer<UserProfilePage>(this));
            return;
        }
    }
    // toggleMute may have created a chat before the timer fired; its counts are then loaded
    // although the list has no matching row.
    if (_state.privateChatId) (void)_loadMediaCounts(QPointer<UserProfilePage>(this));
}

// Any failure leaves the counts unset, and _buildSections then shows the default ones.
QCoro::Task<void> UserProfilePage::_loadMediaCounts(QPointer<UserProfilePage> self) {
    if (!self->_state.privateChatId) co_return;
    auto chats = self->_container->read(chatServiceProvider);
    try {
        auto request = chats->getChatMediaCounts(*self->_state.privateChatId);
        const ApiResponse<ChatMediaCounts> r = co_await request;
        if (!self) co_return;
        if (r.code != 0 || !r.data) co_return;
        self->_state.mediaCounts = *r.data;
        self->_requestRebuild();
    } catch (const std::exception &) {
    }
}

// Follows the user's presence while the page is open. The handler's id is kept so that the
// destructor can unregister it.
void UserProfilePage::_setupUserStatusListener() {
    auto ws = _container->read(webSocketServiceProvider);
    QPointer<UserProfilePage> self(this);
    _userStatusHandlerId = ws->registerHandler(QStringLiteral("user_status"), [self](const Json &frame) {
        if (!self || !frame.is_object()) return;
        try {
            const JsonReader f(frame);
            const QString id = f.idText("user_id");
            // Frames about other users arrive here as well. One is accepted if its id is the
            // opened one or the loaded one; before the profile has arrived only the former can
            // match.
            if (id != self->_userId && (!self->_state.loadedUserId || id != *self->_state.loadedUserId)) return;
            // A frame without is_online counts as offline.
            self->_state.isOnline = f.boolean("is_online", false);
            // No time is taken from the frame, so the moment of its arrival becomes the last-seen
            // time.
            if (!self->_state.isOnline) self->_state.lastSeen = scheduler().now();
            self->_requestRebuild();
        } catch (const std::exception &) {
        }
    });
}

// Does nothing if no handler was registered. The service may already be gone, so the result of
// peek is tested, and the reset makes a second call harmless.
void UserProfilePage::_removeUserStatusListener() {
    if (!_userStatusHandlerId || !_container) return;
    if (auto ws = _container->peek(webSocketServiceProvider)) ws->unregisterHandler(*_userStatusHandlerId);
    _userStatusHandlerId.reset();
}

void UserProfilePage::_copyToClipboard(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    _showMessage(i18n::currentTexts().get(u"copied"), std::nullopt, 1000);
}

// Without a colour the bar keeps the background its options start with.
void UserProfilePage::_showMessage(const QString &text, std::optional<QColor> color, int durationMs) {
    ui::MessageBarOptions options;
    options.durationMs = durationMs;
    if (color) options.background = *color;
    ui::MessageBar::show(this, text, options);
}

// ---------------------------------------------------------------------------
// Screen

void UserProfilePage::_requestRebuild() { _rebuilds.request(); }

// Replaces the whole content and not single widgets, so a pointer to a header, button or section
// widget must not be kept across a rebuild.
void UserProfilePage::_rebuild() {
    _rebuilds.started();
    // The 56 at the top keeps the header clear of the top bar, which is 48 high and lies over the
    // scroll area.
    const ProfileScrollBody built(QStringLiteral("userProfile"), _isDesktop, {0, 56, 0, 32});
    QVBoxLayout *column = built.column;
    column->addWidget(_buildHeader());
    if (!isCurrentUser()) {
        column->addSpacing(20);
        column->addWidget(_buildActionButtons());
    }
    column->addSpacing(24);
    column->addWidget(_buildSections());
    column->addStretch(1);
    built.install(_scroll, false);

    // The old bar is deleted and a new one created after the scroll area, since Qt stacks a new
    // child above its siblings. On the first build there is no bar yet and the delete does
    // nothing.
    delete _topBar;
    _topBar = new QWidget(this);
    _topBar->setObjectName(QStringLiteral("userProfileTopBar"));
    auto *bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 4, 8, 4);
    auto *back = new ProfileTopBarButton(profileIcon(LineIcon::back), {}, [this] { close(); }, _topBar);
    back->setObjectName(QStringLiteral("profileBackButton"));
    bar->addWidget(back);
    bar->addStretch(1);
    // The right-hand button depends on whose profile it is: edit for one's own, more options for
    // anyone else's.
    if (isCurrentUser()) {
        auto *edit = new ProfileTopBarButton({}, i18n::currentTexts().get(u"edit"), [this] {
            if (router::AppRouter *router = router::AppRouter::of(this)) (void)router->push(QStringLiteral("/settings/profile"));
        }, _topBar);
        edit->setObjectName(QStringLiteral("profileEditButton"));
        bar->addWidget(edit);
    } else {
        auto *more = new ProfileTopBarButton(profileIcon(LineIcon::moreHoriz), {}, [this] { showMoreOptions(); }, _topBar);
        more->setObjectName(QStringLiteral("profileMoreButton"));
        bar->addWidget(more);
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    _topBar->show();
    // resizeEvent places the bar only when the size changes, so a new bar needs its place here.
    _placeTopBar();
    // The gradient is painted by the page itself and may have a new colour, which rebuilding the
    // children alone would not repaint.
    update();
}

QWidget *UserProfilePage::_buildHeader() {
    auto *header = new QWidget();
    header->setObjectName(QStringLiteral("userProfileHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(10);
    AvatarSpec spec;
    spec.name = displayName();
    // The loaded avatar comes before the one the page was opened with.
    spec.imageUrl = _state.avatar ? *_state.avatar : _avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofUser(_state.uuid, _userId);
    spec.nicknameColor = _state.nicknameColor.value_or(QString());
    spec.size = kAvatarSize;
    auto *avatar = new TappableAvatar(spec, [this] { (void)showAvatarFullScreen(); }, header);
    // While the large avatar is shown, its place in the header stays empty.
    if (_avatarFullScreen && !_avatarFullScreen->isClosing())
        if (auto *small = avatar->findChild<AvatarWidget *>(QStringLiteral("profileAvatar"))) small->hide();
    column->addWidget(avatar, 0, Qt::AlignHCenter);

    auto *nameRow = new QWidget(header);
    auto *row = new QHBoxLayout(nameRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // With the equal stretch at the end of the row, this centres name, emoji and badge as one
    // group.
    row->addStretch(1);
    ColoredNameWidget::Params name;
    name.name = displayName();
    name.nicknameColor = _state.nicknameColor.value_or(QString());
    name.fontSize = 24;
    name.fontWeight = QFont::Bold;
    name.color = QColor(Qt::white);
    name.maxLines = 1;
    auto *nameView = new ColoredNameWidget(name, nameRow);
    nameView->setObjectName(QStringLiteral("profileName"));
    row->addWidget(nameView);
    if (_state.emojiAvatar && !_state.emojiAvatar->isEmpty()) {
        auto *emoji = new EmojiStatusWidget(*_state.emojiAvatar, 24, nameRow);
        emoji->setObjectName(QStringLiteral("profileEmojiStatus"));
        row->addWidget(emoji);
    }
    // Until the set of official users has arrived it is empty, so the badge appears with a later
    // rebuild.
    if (_officialUsers.contains(_state.loadedUserId.value_or(_userId))) {
        auto *badge = new OfficialBadge(nameRow);
        badge->setFixedSize(22, 22);
        row->addWidget(badge);
    }
    row->addStretch(1);
    column->addWidget(nameRow);

    auto *presence = new QLabel(onlineStatusText(), header);
    presence->setObjectName(QStringLiteral("profilePresence"));
    // Plain text keeps the label from reading markup into the status line.
    presence->setTextFormat(Qt::PlainText);
    presence->setAlignment(Qt::AlignHCenter);
    presence->setFont(theme::appFont(14));
    // Full white for online; the alpha of 170 out of 255 dims any other state to about two thirds.
    presence->setStyleSheet(_state.isOnline ? QStringLiteral("color:white;")
                                            : QStringLiteral("color:rgba(255,255,255,170);"));
    column->addWidget(presence);
    return header;
}

// Without a container there is no language to read, and the labels fall back to zhCN.
QWidget *UserProfilePage::_buildActionButtons() {
    const i18n::AppLocalizations l(_container ? _container->read(i18n::languageProvider)->state()
                                              : i18n::AppLanguage(i18n::AppLanguage::zhCN));
    auto *buttons = new QWidget();
    buttons->setObjectName(QStringLiteral("profileActionButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 0, 16, 0);
    QPointer<UserProfilePage> self(this);
    // Puts a stretch before each button. With the one after the last call, four buttons get five
    // equal gaps and spread evenly over the width.
    const auto add = [&](const QString &objectName, ProfileIconPainter icon, const QString &label,
                         std::function<void()> onTap, bool loading) {
        auto *b = new ProfileActionButton(ProfileVariant::user, std::move(icon), label, std::move(onTap), loading, false,
                                          buttons);
        b->setObjectName(objectName);
        row->addStretch(1);
        row->addWidget(b);
    };
    // The loading flag is the one that makes startChat ignore further taps, so look and behaviour
    // agree.
    add(QStringLiteral("profileMessageButton"), profileIcon(LineIcon::chatBubble), l.get(u"message"),
        [self] { if (self) (void)self->startChat(); }, _state.isStartingChat);
    add(QStringLiteral("profileCallButton"), profileIcon(LineIcon::call), l.get(u"call"),
        [self] { if (self) (void)self->startCall(CallType::voice); }, false);
    add(QStringLiteral("profileVideoButton"), profileIcon(LineIcon::videocam), l.get(u"video"),
        [self] { if (self) (void)self->startCall(CallType::video); }, false);
    // Icon and label name what a tap will do, not the present state: a muted chat shows the bell
    // and the unmute text.
    add(QStringLiteral("profileMuteButton"), _state.isMuted ? profileIcon(LineIcon::bell) : profileBellOffIcon(),
        _state.isMuted ? l.get(u"unmute") : l.get(u"mute"), [self] { if (self) (void)self->toggleMute(); }, false);
    row->addStretch(1);
    return buttons;
}

QWidget *UserProfilePage::_buildSections() {
    const i18n::AppLocalizations l(_container ? _container->read(i18n::languageProvider)->state()
                                              : i18n::AppLanguage(i18n::AppLanguage::zhCN));
    const QColor background = profileSectionBackground();
    const QColor divider = profileDividerColor();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    auto *sections = new QWidget();
    sections->setObjectName(QStringLiteral("profileSections"));
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(16);

    QList<QWidget *> info;
    // The username cell is left out when there is no username, while the bio cell is present in
    // any case and shows a placeholder when empty.
    if (_state.username && !_state.username->isEmpty()) {
        // The same text is shown and copied, so the username "mia" reaches the clipboard as
        // "@mia".
        const QString handle = QStringLiteral("@") + *_state.username;
        auto *cell = new ProfileInfoCell(ProfileVariant::user, handle, l.get(u"username"), {},
                                         [this, handle] { _copyToClipboard(handle); });
        cell->setObjectName(QStringLiteral("profileUsernameCell"));
        info << cell;
    }
    auto *bio = new ProfileInfoCell(ProfileVariant::user,
                                    _state.bio && !_state.bio->isEmpty() ? *_state.bio : l.get(u"no_bio"), l.get(u"bio"));
    bio->setObjectName(QStringLiteral("profileBioCell"));
    info << bio;
    column->addWidget(new ProfileSection(ProfileVariant::user, background, divider, info));

    const ChatMediaCounts counts = _state.mediaCounts.value_or(ChatMediaCounts{});
    struct MediaRow {
        ProfileIconPainter icon;
        QString key;
        qint64 count;
        QString type;
    };
    // The order here is the order on the screen. The key serves as title and goes on to the media
    // page, and the type also ends the cell's object name.
    const MediaRow mediaRows[] = {
        {profileIcon(LineIcon::photoLibrary), QStringLiteral("photos_and_videos"), counts.media, QStringLiteral("media")},
        {profileLinkIcon(), QStringLiteral("shared_links"), counts.link, QStringLiteral("link")},
        {profileFileIcon(), QStringLiteral("files"), counts.file, QStringLiteral("file")},
        {profileMicIcon(), QStringLiteral("voice_messages"), counts.voice, QStringLiteral("voice")},
    };
    QList<QWidget *> media;
    for (const MediaRow &m : mediaRows) {
        const QString title = l.get(m.key);
        // Copied for the callback, which outlives this function; the table that m refers to does
        // not.
        const QString titleKey = m.key;
        const QString type = m.type;
        auto *cell = new ProfileCell(ProfileVariant::user,
                                     {m.icon, accent, title, std::nullopt, std::nullopt,
                                      new CountTrailing(QString::number(m.count)),
                                      [this, titleKey, type] { showMediaList(titleKey, type); }});
        cell->setObjectName(QStringLiteral("profileMediaCell_") + m.type);
        media << cell;
    }
    column->addWidget(new ProfileSection(ProfileVariant::user, background, divider, media));

    // The row shows the number of loaded groups, a space and the translated suffix; it reads 0
    // until _loadCommonGroups has answered.
    auto *groups = new ProfileCell(
        ProfileVariant::user,
        {profileIcon(LineIcon::people), QColor(0x34, 0xC7, 0x59), l.get(u"common_groups"),
         QString::number(_state.commonGroups.size()) + QLatin1Char(' ') + l.get(u"count_suffix"), std::nullopt,
         new ArrowTrailing(), [this] { showCommonGroups(); }});
    groups->setObjectName(QStringLiteral("profileCommonGroupsCell"));
    column->addWidget(new ProfileSection(ProfileVariant::user, background, divider, {groups}));

    if (!isCurrentUser()) {
        const QColor red(0xFF, 0x3B, 0x30);
        auto *block = new ProfileCell(ProfileVariant::user,
                                      {{}, std::nullopt, _state.isBlocked ? l.get(u"unblock") : l.get(u"block_user"),
                                       std::nullopt, red, nullptr, [this] {
                                           // The flag is read at the tap, so the sheet matches the
                                           // state at that moment and not the one at the build.
                                           if (_state.isBlocked) showUnblockDialog();
                                           else showBlockDialog();
                                       }});
        block->setObjectName(QStringLiteral("profileBlockCell"));
        auto *report = new ProfileCell(ProfileVariant::user,
                                       {{}, std::nullopt, l.get(u"report"), std::nullopt, red, nullptr,
                                        [this] { showReportPage(); }});
        report->setObjectName(QStringLiteral("profileReportCell"));
        column->addWidget(new ProfileSection(ProfileVariant::user, background, divider, {block, report}));
    }
    return sections;
}

// A resize can arrive before a bar exists, hence the test.
void UserProfilePage::_placeTopBar() {
    if (_topBar) _topBar->setGeometry(0, 0, width(), 48);
}

// Scroll area and bar have no layout and are placed by hand. The scroll area fills the page, so
// its content moves beneath the bar.
void UserProfilePage::resizeEvent(QResizeEvent *) {
    _scroll->setGeometry(rect());
    _placeTopBar();
}

// Paints page colour, gradient band and pattern in this order behind the child widgets. The
// gradient runs diagonally from the top left to the bottom right of the band.
void UserProfilePage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
    const auto [start, end] = backgroundGradient();
    QLinearGradient g(0, 0, width(), kHeaderBand);
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    const QRect band(0, 0, width(), kHeaderBand);
    p.fillRect(band, g);
    // The picture is rendered only when the band's size changes, which here means the width, and
    // is reused for the other paints.
    if (_pattern.size() != band.size()) {
        // The pattern in faint white, covering the band at its own proportions.
        QImageReader reader(QStringLiteral(":/assets/images/backgrounds/bg5.svg"));
        const QSize native = reader.size().isValid() ? reader.size() : QSize(1000, 1600);
        // Scaled until both sides cover the band. A picture of 1000 by 1600 for a band of 400 by
        // 320 becomes 400 by 640, and the lower half falls outside.
        reader.setScaledSize(native.scaled(band.size(), Qt::KeepAspectRatioByExpanding));
        const QImage svg = reader.read();
        _pattern = QImage(band.size(), QImage::Format_ARGB32_Premultiplied);
        _pattern.fill(Qt::transparent);
        // If the picture cannot be read, the transparent image stays; it has the band's size, so
        // reading is not tried again at each paint.
        if (!svg.isNull()) {
            QPainter w(&_pattern);
            w.drawImage(0, 0, svg);
            // SourceIn takes the colour of the fill and scales it by the alpha already there: an
            // opaque spot becomes white at 40 of 255, a clear one stays clear.
            w.setCompositionMode(QPainter::CompositionMode_SourceIn);
            w.fillRect(_pattern.rect(), QColor(255, 255, 255, 40));
        }
    }
    p.drawImage(0, 0, _pattern);
}

// An avatar view that is open and not yet closing is returned as it is, so a second tap does not
// open another.
AvatarFullScreen *UserProfilePage::showAvatarFullScreen() {
    if (_avatarFullScreen && !_avatarFullScreen->isClosing()) return _avatarFullScreen;
    AvatarSpec spec;
    spec.name = displayName();
    spec.imageUrl = _state.avatar ? *_state.avatar : _avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofUser(_state.uuid, _userId);
    QPointer<UserProfilePage> self(this);
    // The small avatar is looked up by name at each call, because a rebuild while the large one is
    // open replaces the header and a stored pointer would dangle. A page that is gone gives null.
    _avatarFullScreen = AvatarFullScreen::open(this, spec, [self]() -> AvatarWidget * {
        return self ? self->findChild<AvatarWidget *>(QStringLiteral("profileAvatar")) : nullptr;
    });
    return _avatarFullScreen;
}

} // namespace lirune
