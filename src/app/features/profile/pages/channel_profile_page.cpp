#include "features/profile/pages/channel_profile_page.h"

#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/pages/subscriber_list_page.h"
#include "features/profile/utils/channel_texts.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/chat_profile_parts.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/desktop/desktop_selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lirune {

ChannelProfilePage::ChannelProfilePage(QString channelId, std::optional<QString> name, std::optional<QString> avatar,
                                       bool isDesktop, QWidget *parent)
    : ChatProfilePageBase(std::move(channelId), std::move(name), std::move(avatar), isDesktop,
                          {QStringLiteral("channel_word"), QStringLiteral("channel"), QStringLiteral("channel")}, parent) {
    _rebuild();
}

QString ChannelProfilePage::shareText() const {
    const auto c = chat();
    if (!c) return {};
    return channelShareText(ApiConfig::shareLinkHost(), c->username, c->inviteLink);
}

// ---------------------------------------------------------------------------
// Operations

QCoro::Task<void> ChannelProfilePage::subscribeChannel() {
    return _join(i18n::currentTexts().get(u"channel_subscribe_requested"));
}

void ChannelProfilePage::searchMessages() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new SearchMessagesPage(SearchMessagesPage::Form::channel, _chatId, shownName()), ui::PageKind::slide);
}

void ChannelProfilePage::showSubscriberList() {
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->push(new SubscriberListPage(_chatId), ui::PageKind::slide);
}

void ChannelProfilePage::showJoinRequests() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new JoinRequestsPage(_chatId, JoinRequestsPage::Form::channel), ui::PageKind::slide);
}

void ChannelProfilePage::shareChannel() {
    QGuiApplication::clipboard()->setText(shareText());
    _showMessage(i18n::currentTexts().get(u"channel_link_copied"));
}

void ChannelProfilePage::showReportDialog() {
    QPointer<ChannelProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const ChannelReportReason &r : channelReportReasons()) {
        const QString reason = r.reason;
        items.append({i18n::LiveText::key(r.labelKey), false, [self, reason] {
                          if (!self) return;
                          (void)self->submitReport(reason);
                      }});
    }
    ProfileActionSheet::show(this, i18n::LiveText::key(u"report"), std::nullopt, items);
}

QCoro::Task<void> ChannelProfilePage::submitReport(QString reason) {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    Json body = Json::object();
    body["target_id"] = _chatId.toStdString();
    body["target_type"] = "channel";
    body["reason"] = reason.toStdString();
    body["description"] = "";
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->post(QStringLiteral("/report"), body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        self->_showMessage(r.code == 0 ? i18n::currentTexts().get(u"report_submitted") : r.message);
    } catch (const std::exception &e) {
        if (self) self->_showMessage(QString::fromUtf8(e.what()));
    }
}

void ChannelProfilePage::showMoreMenu() {
    QPointer<ChannelProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const ChatMenuAction action : chatMoreMenu(myRole())) {
        const bool edit = action == ChatMenuAction::edit;
        const bool leave = action == ChatMenuAction::leave;
        items.append({i18n::LiveText::made([action] { return channelMenuLabel(action, i18n::currentTexts()); }), !edit, [self, edit, leave] {
                          if (!self) return;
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
                       DesktopProfileInfo{DesktopPanelType::channelEdit, _chatId, _name, _avatar, {}, {}});
}

void ChannelProfilePage::showLeaveDialog() {
    QPointer<ChannelProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = _name.value_or(texts.get(u"this_channel"))] { return i18n::currentTexts().get(u"leave_channel_title").arg(arg); }),
                             i18n::LiveText::key(u"leave_channel_message"),
                             {{i18n::LiveText::key(u"unsubscribe"), true, [self] {
                                   if (!self) return;
                                   (void)self->leaveChannel();
                               }}});
}

QCoro::Task<void> ChannelProfilePage::leaveChannel() { return _leave(); }

void ChannelProfilePage::showDisbandDialog() {
    QPointer<ChannelProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = _name.value_or(texts.get(u"this_channel"))] { return i18n::currentTexts().get(u"dissolve_chat_title").arg(arg); }),
                             i18n::LiveText::key(u"disband_channel_message"),
                             {{i18n::LiveText::key(u"disband_channel"), true, [self] {
                                   if (!self) return;
                                   (void)self->disbandChannel();
                               }}});
}

QCoro::Task<void> ChannelProfilePage::disbandChannel() {
    if (!_container) co_return;
    QPointer<ChannelProfilePage> self(this);
    const auto segment = encodePathSegment(_chatId);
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
        self->_showMessage(i18n::currentTexts().get(u"channel_disbanded"));
        if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
    } catch (const std::exception &e) {
        if (self) self->_showMessage(i18n::currentTexts().get(u"dissolve_failed_prefix") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Screen

QString ChannelProfilePage::_headerSubtitle() const {
    const auto loaded = chat();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (detailsLoading()) return texts.get(u"loading");
    if (detailsFailed()) return texts.get(u"channel_word");
    return formatSubscriberCount(loaded ? loaded->memberCount : 0, texts);
}

void ChannelProfilePage::_addBody(QVBoxLayout *body) {
    const QColor background = profileSectionBackground();
    const QColor divider = profileDividerColor();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    QWidget *sections = _infoSections(texts.get(u"channel_id_label"), texts.get(u"channel_id_copied"));
    auto *column = static_cast<QVBoxLayout *>(sections->layout());
    const auto loaded = chat();
    QPointer<ChannelProfilePage> self(this);
    if (loaded && loaded->myRole >= member_role::kAdmin) {
        QList<QWidget *> admin;
        auto *subscribers = new ProfileCell(ProfileVariant::groupOrChannel,
                                            {profileIcon(LineIcon::people), QColor(0x34, 0xC7, 0x59),
                                             texts.get(u"subscribers"), std::nullopt, std::nullopt,
                                             new CountTrailing(formatSubscriberCount(loaded->memberCount, texts)),
                                             [self] { if (self) self->showSubscriberList(); }});
        subscribers->setObjectName(QStringLiteral("channelSubscribersCell"));
        admin << subscribers;
        if (loaded->joinApproval) {
            auto *requests = new ProfileCell(ProfileVariant::groupOrChannel,
                                             {profileIcon(LineIcon::person), QColor(0xFF, 0x95, 0x00),
                                              texts.get(u"channel_join_requests"), std::nullopt, std::nullopt, nullptr,
                                              [self] { if (self) self->showJoinRequests(); }});
            requests->setObjectName(QStringLiteral("channelRequestsCell"));
            admin << requests;
        }
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, admin));
    }
    auto *share = new ProfileCell(ProfileVariant::groupOrChannel,
                                  {profileIcon(LineIcon::share), QColor::fromRgba(theme::kAccent), texts.get(u"share_channel"),
                                   std::nullopt, std::nullopt, nullptr, [self] { if (self) self->shareChannel(); }});
    share->setObjectName(QStringLiteral("channelShareCell"));
    auto *report = new ProfileCell(ProfileVariant::groupOrChannel,
                                   {{}, std::nullopt, texts.get(u"report"), std::nullopt, QColor(0xFF, 0x3B, 0x30),
                                    nullptr, [self] { if (self) self->showReportDialog(); }});
    report->setObjectName(QStringLiteral("channelReportCell"));
    column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, {share, report}));
    if (_detailsKnown() && (!loaded || loaded->myRole < member_role::kMember)) {
        auto *subscribe = new ProfileCell(ProfileVariant::groupOrChannel,
                                          {{}, std::nullopt, texts.get(u"subscribe_channel"), std::nullopt,
                                           QColor::fromRgba(theme::kAccent), nullptr,
                                           [self] { if (self) (void)self->subscribeChannel(); }});
        subscribe->setObjectName(QStringLiteral("channelSubscribeCell"));
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, background, divider, {subscribe}));
    }
    body->addWidget(sections);
}

} // namespace lirune
