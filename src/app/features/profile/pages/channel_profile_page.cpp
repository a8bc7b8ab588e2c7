#include "features/profile/pages/channel_profile_page.h"

#include "core/i18n/language_notifier.h"
#include "core/json/json.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/home/providers/desktop_selection.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/pages/subscriber_list_page.h"
#include "features/profile/utils/channel_texts.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/chat_profile_parts.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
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

ChannelProfilePage::ChannelProfilePage(QString channelId, std::optional<QString> name, std::optional<QString> avatar,
                                       bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _channelId(std::move(channelId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("channelProfilePage"));
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    _scroll->viewport()->setAutoFillBackground(false);
    if (_container) {
        QPointer<ChannelProfilePage> self(this);
        _detail = _container->watch(chatDetailProvider, _channelId);
        _row = _container->watch(chatByIdProvider, _channelId);
        _detailSubscription = _detail->onChanged([self] { if (self) self->_requestRebuild(); });
        _connections << connect(_row.get(), &ChatById::changed, this, [this] { _requestRebuild(); });
        auto language = _container->read(i18n::languageProvider);
        _connections << connect(language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { _requestRebuild(); });
        auto settings = _container->read(systemSettingsServiceProvider);
        [](QPointer<ChannelProfilePage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
            auto chats = settings->officialChats();
            std::optional<QSet<QString>> official = co_await chats;
            if (!self) co_return;
            self->_officialChats = official.value_or(QSet<QString>());
            self->_requestRebuild();
        }(self, settings);
        (void)_loadMediaCounts(self);
    }
    _rebuild();
}

ChannelProfilePage::~ChannelProfilePage() {
    for (const auto &c : _connections) disconnect(c);
}

QString ChannelProfilePage::shownName() const { return _name ? *_name : QStringLiteral("频道"); }

std::optional<Chat> ChannelProfilePage::chat() const {
    if (!_detail || _detail->isLoading() || !_detail->value()) return std::nullopt;
    return *_detail->value();
}

bool ChannelProfilePage::detailsLoading() const { return _detail && _detail->isLoading(); }

int ChannelProfilePage::myRole() const {
    const auto c = chat();
    return c ? int(c->myRole) : member_role::kNone;
}

bool ChannelProfilePage::_muted() const { return _row && _row->value() && _row->value()->isMuted; }

QString ChannelProfilePage::shareText() const {
    const auto c = chat();
    if (!c) return {};
    return channelShareText(ApiConfig::shareLinkHost(), c->username, c->inviteLink);
}

QCoro::Task<void> ChannelProfilePage::_loadMediaCounts(QPointer<ChannelProfilePage> self) {
    auto chats = self->_container->read(chatServiceProvider);
    try {
        auto request = chats->getChatMediaCounts(self->_channelId);
        const ApiResponse<ChatMediaCounts> r = co_await request;
        if (!self || r.code != 0 || !r.data) co_return;
        self->_mediaCounts = *r.data;
        self->_requestRebuild();
    } catch (const std::exception &) {
    }
}

void ChannelProfilePage::_showMessage(const QString &text, int durationMs) {
    ui::MessageBarOptions options;
    options.durationMs = durationMs;
    ui::MessageBar::show(this, text, options);
}

void ChannelProfilePage::_closeSheets() {
    if (auto *s = window()->findChild<ProfileActionSheet *>()) ProfileActionSheet::closeFrom(s);
}

void ChannelProfilePage::close() {
    if (_isDesktop) {
        if (_container) desktop::closePanel(*_container);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

// ---------------------------------------------------------------------------
// Operations

QCoro::Task<void> ChannelProfilePage::subscribeChannel() {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    AppContainer *container = _container;
    auto request = container->read(chatListProvider)->joinChatFromServer(_channelId);
    const JoinChatResult r = co_await request;
    if (!self || !r.success) co_return;
    if (r.requiresApproval) {
        self->_showMessage(r.message && !r.message->isEmpty() ? *r.message
                                                              : QStringLiteral("已提交订阅申请，请等待审批"));
        co_return;
    }
    container->invalidate(chatDetailProvider, self->_channelId);
    router::AppNavigation::openChat(self, self->_channelId, self->_name.value_or(QString()), QStringLiteral("channel"),
                                    self->_avatar);
}

void ChannelProfilePage::showMediaList(const QString &title, const QString &type) {
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->push(new MediaListPage(_channelId, title, type), ui::PageKind::slide);
}

void ChannelProfilePage::searchMessages() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new SearchMessagesPage(SearchMessagesPage::Form::channel, _channelId, shownName()), ui::PageKind::slide);
}

void ChannelProfilePage::showSubscriberList() {
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->push(new SubscriberListPage(_channelId), ui::PageKind::slide);
}

void ChannelProfilePage::showJoinRequests() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new JoinRequestsPage(_channelId, JoinRequestsPage::Form::channel), ui::PageKind::slide);
}

void ChannelProfilePage::shareChannel() {
    QGuiApplication::clipboard()->setText(shareText());
    _showMessage(QStringLiteral("链接已复制，可以分享给好友"));
}

void ChannelProfilePage::showReportDialog() {
    QPointer<ChannelProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const ChannelReportReason &r : channelReportReasons()) {
        const QString reason = r.reason;
        items.append({r.label, false, [self, reason] {
                          if (!self) return;
                          self->_closeSheets();
                          (void)self->submitReport(reason);
                      }});
    }
    ProfileActionSheet::show(this, QStringLiteral("举报"), std::nullopt, items);
}

QCoro::Task<void> ChannelProfilePage::submitReport(QString reason) {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    Json body = Json::object();
    body["target_id"] = _channelId.toStdString();
    body["target_type"] = "channel";
    body["reason"] = reason.toStdString();
    body["description"] = "";
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->post(QStringLiteral("/report"), body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        self->_showMessage(r.code == 0 ? QStringLiteral("举报已提交") : r.message);
    } catch (const std::exception &e) {
        if (self) self->_showMessage(QString::fromUtf8(e.what()));
    }
}

void ChannelProfilePage::showMoreMenu() {
    QPointer<ChannelProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const QString &label : channelMoreMenuLabels(myRole())) {
        const bool edit = label == QStringLiteral("编辑频道");
        const bool leave = label == QStringLiteral("取消订阅");
        items.append({label, !edit, [self, edit, leave] {
                          if (!self) return;
                          self->_closeSheets();
                          if (edit) self->editChannel();
                          else if (leave) self->showLeaveDialog();
                          else self->showDisbandDialog();
                      }});
    }
    if (items.isEmpty()) return;
    ProfileActionSheet::show(this, std::nullopt, std::nullopt, items);
}

void ChannelProfilePage::editChannel() {
    if (!_container) return;
    desktop::openPanel(*_container,
                       DesktopProfileInfo{DesktopPanelType::channelEdit, _channelId, _name, _avatar, {}, {}});
}

void ChannelProfilePage::showLeaveDialog() {
    QPointer<ChannelProfilePage> self(this);
    ProfileActionSheet::show(this,
                             QStringLiteral("取消订阅「") + _name.value_or(QStringLiteral("该频道")) + QStringLiteral("」？"),
                             QStringLiteral("取消订阅后将不再接收此频道的消息"),
                             {{QStringLiteral("取消订阅"), true, [self] {
                                   if (!self) return;
                                   self->_closeSheets();
                                   (void)self->leaveChannel();
                               }}});
}

QCoro::Task<void> ChannelProfilePage::leaveChannel() {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    auto request = _container->read(chatListProvider)->leaveChatFromServer(_channelId);
    const LeaveChatResult r = co_await request;
    if (!self || !r.success) co_return;
    if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
}

void ChannelProfilePage::showDisbandDialog() {
    QPointer<ChannelProfilePage> self(this);
    ProfileActionSheet::show(this, QStringLiteral("解散「") + _name.value_or(QStringLiteral("该频道")) + QStringLiteral("」？"),
                             QStringLiteral("解散后将无法再发布内容，但订阅者仍可查看历史记录"),
                             {{QStringLiteral("解散频道"), true, [self] {
                                   if (!self) return;
                                   self->_closeSheets();
                                   (void)self->disbandChannel();
                               }}});
}

QCoro::Task<void> ChannelProfilePage::disbandChannel() {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    const auto segment = encodePathSegment(_channelId);
    if (!segment) co_return;
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->del(QStringLiteral("/chat/") + *segment);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(r.message);
            co_return;
        }
        self->_showMessage(QStringLiteral("频道已解散"));
        if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
    } catch (const std::exception &e) {
        if (self) self->_showMessage(QStringLiteral("解散失败: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Screen

void ChannelProfilePage::_requestRebuild() {
    if (_rebuildPending) return;
    _rebuildPending = true;
    QPointer<ChannelProfilePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_rebuildPending) self->_rebuild();
    });
}

void ChannelProfilePage::_rebuild() {
    _rebuildPending = false;
    const int scrolled = _scroll->verticalScrollBar()->value();
    const auto loaded = chat();
    auto *content = new QWidget();
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(content);
    body->setObjectName(QStringLiteral("channelProfileBody"));
    if (!_isDesktop) body->setMaximumWidth(kMaxBodyWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 56, 16, 32);
    column->setSpacing(0);
    ChatProfileHeaderSpec header;
    header.name = shownName();
    header.avatarUrl = _avatar.value_or(QString());
    header.colorId = _channelId;
    if (loaded) header.nicknameColor = loaded->nicknameColor.value_or(QString());
    header.official = _officialChats.contains(_channelId);
    header.subtitle = detailsLoading() ? QStringLiteral("加载中...") : formatSubscriberCount(loaded ? loaded->memberCount : 0);
    column->addWidget(chatProfileHeader(header));
    column->addSpacing(20);
    QPointer<ChannelProfilePage> self(this);
    column->addWidget(chatProfileButtons(
        _muted(),
        [self] {
            if (!self || !self->_container) return;
            HapticFeedback::medium();
            (void)self->_container->read(chatListProvider)->toggleMute(self->_channelId);
        },
        [self] {
            if (self) self->searchMessages();
        }));
    column->addSpacing(24);
    column->addWidget(_buildSections());
    column->addStretch(1);
    outer->addStretch(_isDesktop ? 0 : 1);
    outer->addWidget(body, _isDesktop ? 1 : 100);
    outer->addStretch(_isDesktop ? 0 : 1);
    delete _scroll->takeWidget();
    _scroll->setWidget(content);
    content->setAutoFillBackground(false);
    content->setMinimumHeight(_scroll->viewport()->height() + 1); // always scrolls
    _scroll->verticalScrollBar()->setValue(scrolled);

    delete _topBar;
    _topBar = new QWidget(this);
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

QWidget *ChannelProfilePage::_buildSections() {
    const QColor background = profileSectionBackground();
    const QColor divider = profileDividerColor();
    auto *sections = new QWidget();
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto loaded = chat();
    QString description = QStringLiteral("暂无简介");
    if (detailsLoading()) description = QStringLiteral("加载中...");
    else if (loaded && loaded->description && !loaded->description->isEmpty()) description = *loaded->description;
    std::optional<QString> handle;
    if (loaded && loaded->username && !loaded->username->isEmpty()) handle = QStringLiteral("@") + *loaded->username;
    QPointer<ChannelProfilePage> self(this);
    column->addWidget(chatProfileInfoSection(description, handle, QStringLiteral("频道号"), [self, handle] {
        if (!self || !handle) return;
        QGuiApplication::clipboard()->setText(*handle);
        self->_showMessage(QStringLiteral("频道号已复制"), 1000);
    }));
    column->addWidget(chatProfileMediaSection(_mediaCounts.value_or(ChatMediaCounts{}), [self](QString title, QString type) {
        if (self) self->showMediaList(title, type);
    }));
    if (loaded && loaded->myRole >= member_role::kAdmin) {
        QList<QWidget *> admin;
        auto *subscribers = new ProfileCell(ProfileVariant::groupOrChannel,
                                            {profileIcon(LineIcon::people), QColor(0x34, 0xC7, 0x59),
                                             QStringLiteral("订阅者"), std::nullopt, std::nullopt,
                                             new CountTrailing(formatSubscriberCount(loaded->memberCount)),
                                             [self] { if (self) self->showSubscriberList(); }});
        subscribers->setObjectName(QStringLiteral("channelSubscribersCell"));
        admin << subscribers;
        if (loaded->joinApproval) {
            auto *requests = new ProfileCell(ProfileVariant::groupOrChannel,
                                             {profileIcon(LineIcon::person), QColor(0xFF, 0x95, 0x00),
                                              QStringLiteral("订阅请求"), std::nullopt, std::nullopt, nullptr,
                                              [self] { if (self) self->showJoinRequests(); }});
            requests->setObjectName(QStringLiteral("channelRequestsCell"));
            admin << requests;
        }
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, admin));
    }
    auto *share = new ProfileCell(ProfileVariant::groupOrChannel,
                                  {profileIcon(LineIcon::share), QColor::fromRgba(theme::kAccent), QStringLiteral("分享频道"),
                                   std::nullopt, std::nullopt, nullptr, [self] { if (self) self->shareChannel(); }});
    share->setObjectName(QStringLiteral("channelShareCell"));
    auto *report = new ProfileCell(ProfileVariant::groupOrChannel,
                                   {{}, std::nullopt, QStringLiteral("举报"), std::nullopt, QColor(0xFF, 0x3B, 0x30),
                                    nullptr, [self] { if (self) self->showReportDialog(); }});
    report->setObjectName(QStringLiteral("channelReportCell"));
    column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, {share, report}));
    const bool detailsKnown = _detail && !_detail->isLoading() && _detail->value().has_value();
    if (detailsKnown && (!loaded || loaded->myRole < member_role::kMember)) {
        auto *subscribe = new ProfileCell(ProfileVariant::groupOrChannel,
                                          {{}, std::nullopt, QStringLiteral("订阅频道"), std::nullopt,
                                           QColor::fromRgba(theme::kAccent), nullptr,
                                           [self] { if (self) (void)self->subscribeChannel(); }});
        subscribe->setObjectName(QStringLiteral("channelSubscribeCell"));
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, {subscribe}));
    }
    return sections;
}

void ChannelProfilePage::resizeEvent(QResizeEvent *) {
    _scroll->setGeometry(rect());
    if (_topBar) _topBar->setGeometry(0, 0, width(), 48);
    if (QWidget *content = _scroll->widget()) content->setMinimumHeight(_scroll->viewport()->height() + 1);
}

void ChannelProfilePage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
