// The operations of the group profile page: joining, the more menu with
// edit, leave and dissolve, the sub-pages, and the administration of one
// member (role, mute, unmute, removal) from its row.
#include "core/json/json.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/router/location.h"
#include "core/services/api/api_client.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/home/providers/desktop_selection.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/add_member_sheet.h"
#include "features/profile/widgets/profile_action_sheet.h"

namespace lirune {
namespace {
const QColor kGroupActionRed(0xE5, 0x39, 0x35);
const QColor kGroupActionGreen(0x34, 0xC7, 0x59);

// "/chat/<chat>" + the rest, or none when an id cannot be one path segment.
std::optional<QString> groupAdminPath(const QString &chatId, const QString &rest = {},
                                      const std::optional<QString> &userId = std::nullopt,
                                      const QString &tail = {}) {
    const auto chat = encodePathSegment(chatId);
    if (!chat) return std::nullopt;
    QString path = QStringLiteral("/chat/") + *chat + rest;
    if (userId) {
        const auto user = encodePathSegment(*userId);
        if (!user) return std::nullopt;
        path += QLatin1Char('/') + *user + tail;
    }
    return path;
}

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

QCoro::Task<void> GroupProfilePage::joinGroup() { return _join(QStringLiteral("已提交加入申请，请等待审批")); }

void GroupProfilePage::searchMessages() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new SearchMessagesPage(SearchMessagesPage::Form::group, _chatId, shownName()), ui::PageKind::slide);
}

void GroupProfilePage::showJoinRequests() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new JoinRequestsPage(_chatId, JoinRequestsPage::Form::group), ui::PageKind::slide);
}

void GroupProfilePage::showMoreMenu() {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const QString &label : groupMoreMenuLabels(myRole())) {
        const bool edit = label == QStringLiteral("编辑群组");
        const bool leave = label == QStringLiteral("退出群组");
        items.append({label, !edit, [self, edit, leave] {
                          if (!self) return;
                          self->_closeSheets();
                          if (edit) self->editGroup();
                          else if (leave) self->showLeaveDialog();
                          else self->showDissolveDialog();
                      }});
    }
    if (items.isEmpty()) return;
    ProfileActionSheet::show(this, std::nullopt, std::nullopt, items);
}

void GroupProfilePage::editGroup() {
    if (!_container) return;
    desktop::openPanel(*_container, DesktopProfileInfo{DesktopPanelType::groupEdit, _chatId, _name, _avatar, {}, {}});
}

void GroupProfilePage::showLeaveDialog() {
    QPointer<GroupProfilePage> self(this);
    ProfileActionSheet::show(this, QStringLiteral("退出「") + _name.value_or(QStringLiteral("该群组")) + QStringLiteral("」？"),
                             QStringLiteral("退出后将不再接收此群组的消息"),
                             {{QStringLiteral("退出群组"), true, [self] {
                                   if (!self) return;
                                   self->_closeSheets();
                                   (void)self->leaveGroup();
                               }}});
}

QCoro::Task<void> GroupProfilePage::leaveGroup() { return _leave(); }

void GroupProfilePage::showDissolveDialog() {
    QPointer<GroupProfilePage> self(this);
    ProfileActionSheet::show(this, QStringLiteral("解散「") + _name.value_or(QStringLiteral("该群组")) + QStringLiteral("」？"),
                             QStringLiteral("解散后所有成员将无法再发送消息，但仍可查看历史记录"),
                             {{QStringLiteral("解散群组"), true, [self] {
                                   if (!self) return;
                                   self->_closeSheets();
                                   (void)self->dissolveGroup();
                               }}});
}

QCoro::Task<void> GroupProfilePage::dissolveGroup() {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    const auto path = groupAdminPath(_chatId);
    if (!path) co_return;
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->del(*path);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(r.message, kGroupActionRed);
            co_return;
        }
        if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
    } catch (const std::exception &e) {
        if (self) self->_showMessage(QStringLiteral("解散失败: ") + errorText(e), kGroupActionRed);
    }
}

// ---------------------------------------------------------------------------
// Members

QString GroupProfilePage::memberProfileLocation(const ChatMember &member) {
    const auto segment = encodePathSegment(member.userId);
    if (!segment) return {};
    router::QueryList query{{QStringLiteral("name"), member.displayName()}};
    if (member.avatar && !member.avatar->isEmpty()) query.emplace_back(QStringLiteral("avatar"), *member.avatar);
    return router::buildLocation(QStringLiteral("/user/") + *segment, query);
}

void GroupProfilePage::openMemberProfile(const ChatMember &member) {
    const QString location = memberProfileLocation(member);
    router::AppRouter *router = router::AppRouter::of(this);
    if (location.isEmpty() || !router) return;
    (void)router->push(location);
}

void GroupProfilePage::tapMember(const ChatMember &member) {
    if (!_detail || _detail->isLoading()) return; // the viewer's role is not known yet
    const int role = myRole();
    if (role < member_role::kAdmin) openMemberProfile(member);
    else showMemberActions(member, role);
}

void GroupProfilePage::showMemberActions(const ChatMember &member, int viewerRole) {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const QString &label : memberActionLabels(viewerRole, int(member.role), member.isMuted)) {
        std::function<void(GroupProfilePage *)> run;
        if (label == QStringLiteral("查看资料")) run = [member](GroupProfilePage *p) { p->openMemberProfile(member); };
        else if (label == QStringLiteral("设为管理员"))
            run = [member](GroupProfilePage *p) { (void)p->setMemberRole(member, member_role::kAdmin); };
        else if (label == QStringLiteral("取消管理员"))
            run = [member](GroupProfilePage *p) { (void)p->setMemberRole(member, member_role::kMember); };
        else if (label == QStringLiteral("禁言")) run = [member](GroupProfilePage *p) { p->showMuteOptions(member); };
        else if (label == QStringLiteral("解除禁言")) run = [member](GroupProfilePage *p) { (void)p->unmuteMember(member); };
        else run = [member](GroupProfilePage *p) { (void)p->removeMember(member); };
        items.append({label, label == QStringLiteral("移出群组"), [self, run] {
                          if (!self) return;
                          self->_closeSheets();
                          run(self);
                      }});
    }
    std::optional<QString> message;
    if (member.role == member_role::kOwner) message = QStringLiteral("群主");
    else if (member.role == member_role::kAdmin) message = QStringLiteral("管理员");
    ProfileActionSheet::show(this, member.displayName(), message, items);
}

void GroupProfilePage::showMuteOptions(const ChatMember &member) {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const MuteDuration &d : muteDurations()) {
        const int minutes = d.minutes;
        items.append({d.label, d.isDestructive, [self, member, minutes] {
                          if (!self) return;
                          self->_closeSheets();
                          (void)self->muteMember(member, minutes);
                      }});
    }
    ProfileActionSheet::show(this, QStringLiteral("禁言 ") + member.displayName(), std::nullopt, items);
}

QCoro::Task<void> GroupProfilePage::_sendMemberChange(std::function<QCoro::Task<ApiResponse<Json>>(ApiClient &)> send,
                                                     QString done, QString failurePrefix, bool detailsToo) {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    AppContainer *container = _container;
    auto api = container->read(apiClientProvider);
    try {
        auto request = send(*api);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(r.message, kGroupActionRed);
            co_return;
        }
        self->_showMessage(done, kGroupActionGreen);
        container->invalidate(chatMembersProvider, self->_chatId);
        if (detailsToo) container->invalidate(chatDetailProvider, self->_chatId);
    } catch (const std::exception &e) {
        if (self) self->_showMessage(failurePrefix + errorText(e), kGroupActionRed);
    }
}

QCoro::Task<void> GroupProfilePage::setMemberRole(ChatMember member, int role) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/members"), member.userId, QStringLiteral("/role"));
    if (!path) co_return;
    Json body = Json::object();
    body["role"] = role;
    const QString done =
        QStringLiteral("已设为") + (role == member_role::kAdmin ? QStringLiteral("管理员") : QStringLiteral("普通成员"));
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.put(path, body); }, done,
                                     QStringLiteral("操作失败: "));
    co_await std::move(sending);
}

QCoro::Task<void> GroupProfilePage::muteMember(ChatMember member, int minutes) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/mute"));
    if (!path) co_return;
    Json body = Json::object();
    body["user_id"] = member.userId.toStdString();
    body["duration"] = minutes;
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.post(path, body); },
                                     QStringLiteral("已禁言 ") + member.displayName() + QLatin1Char(' ') +
                                         muteDurationText(minutes),
                                     QStringLiteral("禁言失败: "));
    co_await std::move(sending);
}

QCoro::Task<void> GroupProfilePage::unmuteMember(ChatMember member) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/unmute"));
    if (!path) co_return;
    Json body = Json::object();
    body["user_id"] = member.userId.toStdString();
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.post(path, body); },
                                     QStringLiteral("已解除 ") + member.displayName() + QStringLiteral(" 的禁言"),
                                     QStringLiteral("操作失败: "));
    co_await std::move(sending);
}

QCoro::Task<void> GroupProfilePage::removeMember(ChatMember member) {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    ui::ConfirmSpec spec;
    spec.title = QStringLiteral("移出群组");
    spec.message = QStringLiteral("确定要将「") + member.displayName() + QStringLiteral("」移出群组吗？");
    spec.confirmText = QStringLiteral("移出");
    spec.destructive = true;
    auto answer = ui::showConfirmDialog(this, spec);
    const QVariant confirmed = co_await answer;
    if (!self || !(confirmed.isValid() && confirmed.toBool())) co_return;
    const auto path = groupAdminPath(self->_chatId, QStringLiteral("/members"), member.userId);
    if (!path) co_return;
    auto sending = self->_sendMemberChange([path = *path](ApiClient &api) { return api.del(path); },
                                           QStringLiteral("已将「") + member.displayName() + QStringLiteral("」移出群组"),
                                           QStringLiteral("操作失败: "), true);
    co_await std::move(sending);
}

void GroupProfilePage::showAddMemberSheet() {
    AppContainer *container = _container;
    const QString groupId = _chatId;
    auto *sheet = new AddMemberSheet(groupId, [container, groupId] {
        if (!container) return;
        container->invalidate(chatMembersProvider, groupId);
        container->invalidate(chatDetailProvider, groupId);
    });
    sheet->setFixedHeight(int(window()->height() * 0.8));
    (void)ui::showBottomSheet(this, sheet);
}

} // namespace lirune
