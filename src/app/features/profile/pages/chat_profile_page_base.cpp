#include "features/profile/pages/chat_profile_page_base.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/chat_profile_parts.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_scroll_body.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/haptic_feedback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace lirune {

ChatProfilePageBase::ChatProfilePageBase(QString chatId, std::optional<QString> name, std::optional<QString> avatar,
                                         bool isDesktop, Texts texts, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _chatId(std::move(chatId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _isDesktop(isDesktop), _texts(std::move(texts)) {
    setObjectName(_texts.objectPrefix + QStringLiteral("ProfilePage"));
    _scroll = newProfileScroll(this, _texts.objectPrefix + QStringLiteral("ProfileScroll"));
    if (!_container) return;
    QPointer<ChatProfilePageBase> self(this);
    _detail = _container->watch(chatDetailProvider, _chatId);
    _row = _container->watch(chatByIdProvider, _chatId);
    _detailSubscription = _detail->onChanged([self] { if (self) self->_requestRebuild(); });
    _connections << connect(_row.get(), &ChatById::changed, this, [this] { _requestRebuild(); });
    auto language = _container->read(i18n::languageProvider);
    _connections << connect(language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { _requestRebuild(); });
    (void)_loadOfficialChats(self);
    (void)_loadMediaCounts(self);
}

ChatProfilePageBase::~ChatProfilePageBase() {
    for (const auto &c : _connections) disconnect(c);
}

QString ChatProfilePageBase::shownName() const { return _name ? *_name : i18n::currentTexts().get(_texts.fallbackNameKey); }

QString ChatProfilePageBase::shownAvatar() const {
    if (const auto loaded = chat(); loaded && loaded->avatar && !loaded->avatar->isEmpty()) return *loaded->avatar;
    if (_row && _row->value() && _row->value()->avatar && !_row->value()->avatar->isEmpty()) return *_row->value()->avatar;
    return _avatar.value_or(QString());
}

std::optional<Chat> ChatProfilePageBase::chat() const {
    if (!_detail || _detail->isLoading() || !_detail->value()) return std::nullopt;
    return *_detail->value();
}

bool ChatProfilePageBase::detailsLoading() const { return _detail && _detail->isLoading(); }

bool ChatProfilePageBase::detailsFailed() const { return _detail && !_detail->isLoading() && _detail->hasError(); }

bool ChatProfilePageBase::_detailsKnown() const { return _detail && !_detail->isLoading() && _detail->value().has_value(); }

int ChatProfilePageBase::myRole() const {
    const auto c = chat();
    return c ? int(c->myRole) : member_role::kNone;
}

bool ChatProfilePageBase::_muted() const { return _row && _row->value() && _row->value()->isMuted; }

QCoro::Task<void> ChatProfilePageBase::_loadOfficialChats(QPointer<ChatProfilePageBase> self) {
    // The service outlives the request it answers.
    auto settings = self->_container->read(systemSettingsServiceProvider);
    auto chats = settings->officialChats();
    const std::optional<QSet<QString>> official = co_await chats;
    if (!self) co_return;
    self->_officialChats = official.value_or(QSet<QString>());
    self->_requestRebuild();
}

QCoro::Task<void> ChatProfilePageBase::_loadMediaCounts(QPointer<ChatProfilePageBase> self) {
    auto chats = self->_container->read(chatServiceProvider);
    try {
        auto request = chats->getChatMediaCounts(self->_chatId);
        const ApiResponse<ChatMediaCounts> r = co_await request;
        if (!self || r.code != 0 || !r.data) co_return;
        self->_mediaCounts = *r.data;
        self->_requestRebuild();
    } catch (const std::exception &) {
    }
}

void ChatProfilePageBase::_showMessage(const QString &text, std::optional<QColor> color, int durationMs) {
    ui::MessageBarOptions options;
    options.durationMs = durationMs;
    if (color) options.background = *color;
    ui::MessageBar::show(this, text, options);
}

void ChatProfilePageBase::close() {
    if (_isDesktop) {
        if (_container) desktop::closePanel(*_container);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

void ChatProfilePageBase::showMediaList(const QString &titleKey, const QString &type) {
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->push(new MediaListPage(_chatId, titleKey, type), ui::PageKind::slide);
}

QCoro::Task<void> ChatProfilePageBase::_join(QString pendingText) {
    if (!_container) co_return;
    QPointer<ChatProfilePageBase> self(this);
    AppContainer *container = _container;
    auto request = container->read(chatListProvider)->joinChatFromServer(_chatId);
    const JoinChatResult r = co_await request;
    if (!self || !r.success) co_return;
    if (r.requiresApproval) {
        self->_showMessage(r.message && !r.message->isEmpty() ? *r.message : pendingText);
        co_return;
    }
    container->invalidate(chatDetailProvider, self->_chatId);
    router::AppNavigation::openChat(self, self->_chatId, self->_name.value_or(QString()), self->_texts.chatType,
                                    self->_avatar);
}

QCoro::Task<void> ChatProfilePageBase::_leave() {
    if (!_container) co_return;
    QPointer<ChatProfilePageBase> self(this);
    auto request = _container->read(chatListProvider)->leaveChatFromServer(_chatId);
    const LeaveChatResult r = co_await request;
    if (!self || !r.success) co_return;
    if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
}

// ---------------------------------------------------------------------------
// Screen

void ChatProfilePageBase::_requestRebuild() { _rebuilds.request(); }

void ChatProfilePageBase::_rebuild() {
    _rebuilds.started();
    const auto loaded = chat();
    const ProfileScrollBody built(_texts.objectPrefix + QStringLiteral("Profile"), _isDesktop, {16, 56, 16, 32});
    QVBoxLayout *column = built.column;
    ChatProfileHeaderSpec header;
    header.name = shownName();
    header.avatarUrl = shownAvatar();
    header.colorId = _chatId;
    if (loaded) header.nicknameColor = loaded->nicknameColor.value_or(QString());
    header.official = _officialChats.contains(_chatId);
    header.subtitle = _headerSubtitle();
    column->addWidget(chatProfileHeader(header));
    column->addSpacing(20);
    QPointer<ChatProfilePageBase> self(this);
    column->addWidget(chatProfileButtons(
        _muted(),
        [self] {
            if (!self || !self->_container) return;
            HapticFeedback::medium();
            (void)self->_container->read(chatListProvider)->toggleMute(self->_chatId);
        },
        [self] {
            if (self) self->searchMessages();
        }));
    column->addSpacing(24);
    _addBody(column);
    column->addStretch(1);
    // The list always scrolls, also when its content is shorter than the view.
    built.install(_scroll, true);

    delete _topBar;
    _topBar = new QWidget(this);
    _topBar->setObjectName(_texts.objectPrefix + QStringLiteral("ProfileTopBar"));
    auto *bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 4, 8, 4);
    auto *back = new ProfileTopIconButton(profileIcon(LineIcon::back), [this] { close(); }, _topBar);
    back->setObjectName(QStringLiteral("profileBackButton"));
    bar->addWidget(back);
    bar->addStretch(1);
    if (loaded && loaded->myRole >= member_role::kMember) {
        auto *more = new ProfileTopIconButton(profileIcon(LineIcon::moreHoriz), [this] { showMoreMenu(); }, _topBar);
        more->setObjectName(QStringLiteral("profileMoreButton"));
        bar->addWidget(more);
    }
    _topBar->setGeometry(0, 0, width(), 48);
    _topBar->show();
    update();
}

QWidget *ChatProfilePageBase::_infoSections(const QString &handleLabel, const QString &copiedText) {
    auto *sections = new QWidget();
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto loaded = chat();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    QString description = texts.get(u"no_description");
    if (detailsLoading()) description = texts.get(u"loading");
    else if (loaded && loaded->description && !loaded->description->isEmpty()) description = *loaded->description;
    std::optional<QString> handle;
    if (loaded && loaded->username && !loaded->username->isEmpty()) handle = QStringLiteral("@") + *loaded->username;
    QPointer<ChatProfilePageBase> self(this);
    column->addWidget(chatProfileInfoSection(description, handle, handleLabel, [self, handle, copiedText] {
        if (!self || !handle) return;
        QGuiApplication::clipboard()->setText(*handle);
        self->_showMessage(copiedText, std::nullopt, 1000);
    }));
    column->addWidget(chatProfileMediaSection(_mediaCounts.value_or(ChatMediaCounts{}), [self](QString title, QString type) {
        if (self) self->showMediaList(title, type);
    }));
    return sections;
}

void ChatProfilePageBase::resizeEvent(QResizeEvent *) {
    _scroll->setGeometry(rect());
    if (_topBar) _topBar->setGeometry(0, 0, width(), 48);
    if (QWidget *content = _scroll->widget()) content->setMinimumHeight(_scroll->viewport()->height() + 1);
}

void ChatProfilePageBase::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
