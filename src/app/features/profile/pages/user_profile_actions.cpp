// The operations of the user profile page: the message, call, video and mute
// buttons, the more-options sheet, contact, block and clear-history actions,
// and the sub-pages they open.
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/services/call/call_service.h"
#include "core/services/notification_sound_service.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/contacts/providers/contact_list_notifier.h"
#include "features/home/providers/desktop_selection.h"
#include "features/profile/pages/common_groups_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/pages/report_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "shared/widgets/haptic_feedback.h"

namespace lirune {
namespace {
const QColor kProfileRed(0xE5, 0x39, 0x35);
} // namespace

void UserProfilePage::close() {
    if (_isDesktop) {
        if (_container) desktop::closePanel(*_container);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

QCoro::Task<void> UserProfilePage::startChat() {
    if (!_container) co_return;
    if (_isDesktop && _chatId) {
        desktop::closePanel(*_container);
        co_return;
    }
    if (_state.isStartingChat) co_return;
    QPointer<UserProfilePage> self(this);
    _state.isStartingChat = true;
    _requestRebuild();
    AppContainer *container = _container;
    auto chats = container->read(chatListProvider);
    const QString name = _nameOrUser();
    std::optional<ChatItem> row;
    try {
        auto request = chats->createPrivateChatFromServer(_userId, name, _avatar);
        row = co_await request;
    } catch (const std::exception &e) {
        LOG_LINE("UserProfile", QStringLiteral("Start chat error: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    if (row) {
        desktop::openChat(*container, SelectedChatInfo{row->id, name, self->_avatar, ChatType::private_});
        desktop::closePanel(*container);
    }
    if (!self) co_return;
    self->_state.isStartingChat = false;
    self->_requestRebuild();
}

QCoro::Task<void> UserProfilePage::startCall(CallType type) {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    auto calls = _container->read(callServiceProvider);
    bool placed = false;
    try {
        auto request = calls->startCall(_avatar, _nameOrUser(), _userId, type);
        placed = co_await request;
    } catch (const std::exception &) {
        co_return;
    }
    if (placed || !self) co_return;
    if (const auto &error = calls->state().errorMessage) self->_showMessage(*error);
}

QCoro::Task<void> UserProfilePage::toggleMute() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    AppContainer *container = _container;
    std::optional<QString> chat = _state.privateChatId ? _state.privateChatId : _chatId;
    try {
        if (!chat) {
            auto request = container->read(chatListProvider)->createPrivateChatFromServer(_userId, _nameOrUser(), _avatar);
            const std::optional<ChatItem> row = co_await request;
            if (!self) co_return;
            if (row) {
                chat = row->id;
                self->_state.privateChatId = row->id;
            }
        }
        if (!chat) co_return;
        auto request = container->read(chatServiceProvider)->toggleMuteChat(*chat);
        const ApiResponse<bool> r = co_await request;
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(QStringLiteral("设置失败: ") + r.message);
            co_return;
        }
        const bool muted = r.data ? *r.data : !self->_state.isMuted;
        self->_state.isMuted = muted;
        self->_requestRebuild();
        self->_showMessage(muted ? QStringLiteral("已静音") : QStringLiteral("已取消静音"), std::nullopt, 1000);
    } catch (const std::exception &) {
        if (self) self->_showMessage(QStringLiteral("操作失败"));
    }
}

void UserProfilePage::showMoreOptions() {
    QPointer<UserProfilePage> self(this);
    const bool contact = _state.isContact;
    QList<ProfileActionSheetItem> items;
    auto closing = [self](std::function<void(UserProfilePage *)> run) {
        return [self, run] {
            if (!self) return;
            if (QWidget *sheet = self->window()->findChild<ProfileActionSheet *>()) ProfileActionSheet::closeFrom(sheet);
            run(self);
        };
    };
    items.append({contact ? QStringLiteral("从联系人中移除") : QStringLiteral("添加到联系人"), contact,
                  closing([](UserProfilePage *p) { (void)p->toggleContact(); })});
    items.append({QStringLiteral("分享联系人"), false, closing([](UserProfilePage *p) { p->shareContact(); })});
    items.append({QStringLiteral("搜索消息"), false, closing([](UserProfilePage *p) {
                      if (ui::Navigator *nav = ui::Navigator::of(p))
                          nav->push(new SearchMessagesPage(SearchMessagesPage::Form::user, p->userId(), p->_nameOrUser()),
                                    ui::PageKind::slide);
                  })});
    items.append({QStringLiteral("清空聊天记录"), true, closing([](UserProfilePage *p) { p->showClearChatDialog(); })});
    ProfileActionSheet::show(this, std::nullopt, std::nullopt, items);
}

QCoro::Task<void> UserProfilePage::toggleContact() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    auto contacts = _container->read(contactListProvider);
    const QString id = _state.loadedUserId.value_or(_userId);
    const QString name = displayName();
    if (_state.isContact) {
        ui::ConfirmSpec spec;
        spec.title = QStringLiteral("移除联系人");
        spec.message = QStringLiteral("确定要将 ") + name + QStringLiteral(" 从联系人中移除吗？");
        spec.confirmText = QStringLiteral("移除");
        spec.destructive = true;
        auto answer = ui::showConfirmDialog(this, spec);
        const QVariant yes = co_await answer;
        if (!self || !yes.isValid() || !yes.toBool()) co_return;
        auto request = contacts->removeContact(id);
        const bool removed = co_await request;
        if (!self) co_return;
        if (removed) {
            self->_state.isContact = false;
            self->_requestRebuild();
            self->_showMessage(QStringLiteral("已将 ") + name + QStringLiteral(" 从联系人中移除"));
        } else {
            self->_showMessage(QStringLiteral("移除失败，请重试"), kProfileRed);
        }
        co_return;
    }
    auto request = contacts->addContact(id);
    const bool added = co_await request;
    if (!self) co_return;
    if (added) {
        self->_state.isContact = true;
        self->_requestRebuild();
        self->_showMessage(QStringLiteral("已将 ") + name + QStringLiteral(" 添加到联系人"));
    } else {
        self->_showMessage(QStringLiteral("添加失败，请重试"), kProfileRed);
    }
}

void UserProfilePage::showBlockDialog() {
    QPointer<UserProfilePage> self(this);
    const QString who = _name ? *_name : QStringLiteral("该用户");
    ProfileActionSheet::show(this, QStringLiteral("屏蔽 ") + who + QStringLiteral("？"),
                             QStringLiteral("屏蔽后将无法收到对方的消息"),
                             {{QStringLiteral("屏蔽"), true, [self] {
                                   if (!self) return;
                                   if (auto *s = self->window()->findChild<ProfileActionSheet *>())
                                       ProfileActionSheet::closeFrom(s);
                                   (void)self->blockUser();
                               }}});
}

QCoro::Task<void> UserProfilePage::blockUser() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    HapticFeedback::medium();
    auto api = _container->read(apiClientProvider);
    Json body = Json::object();
    body["user_id"] = _userId.toStdString();
    try {
        auto request = api->post(QStringLiteral("/user/blocked"), body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) {
            self->_state.isBlocked = true;
            self->_requestRebuild();
            self->_showMessage(QStringLiteral("已屏蔽，对方将无法向你发送消息"));
        } else {
            self->_showMessage(r.message.isEmpty() ? QStringLiteral("屏蔽失败，请稍后重试") : r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(QStringLiteral("网络异常，屏蔽失败"));
    }
}

void UserProfilePage::showUnblockDialog() {
    QPointer<UserProfilePage> self(this);
    const QString who = _name ? *_name : QStringLiteral("该用户");
    ProfileActionSheet::show(this, QStringLiteral("解除屏蔽 ") + who + QStringLiteral("？"),
                             QStringLiteral("解除后对方可再次向你发送消息"),
                             {{QStringLiteral("解除屏蔽"), true, [self] {
                                   if (!self) return;
                                   if (auto *s = self->window()->findChild<ProfileActionSheet *>())
                                       ProfileActionSheet::closeFrom(s);
                                   (void)self->unblockUser();
                               }}});
}

QCoro::Task<void> UserProfilePage::unblockUser() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    HapticFeedback::medium();
    auto api = _container->read(apiClientProvider);
    const auto segment = encodePathSegment(_userId);
    if (!segment) {
        _showMessage(QStringLiteral("解除屏蔽失败，请稍后重试"));
        co_return;
    }
    try {
        auto request = api->del(QStringLiteral("/user/blocked/") + *segment);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) {
            self->_state.isBlocked = false;
            self->_requestRebuild();
            self->_showMessage(QStringLiteral("已解除屏蔽"));
        } else {
            self->_showMessage(r.message.isEmpty() ? QStringLiteral("解除屏蔽失败，请稍后重试") : r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(QStringLiteral("网络异常，操作失败"));
    }
}

void UserProfilePage::showClearChatDialog() {
    QPointer<UserProfilePage> self(this);
    const QString who = _name ? *_name : QStringLiteral("该用户");
    ProfileActionSheet::show(this, QStringLiteral("清空与 ") + who + QStringLiteral(" 的聊天记录？"),
                             QStringLiteral("此操作无法撤销"),
                             {{QStringLiteral("清空聊天记录"), true, [self] {
                                   if (!self) return;
                                   if (auto *s = self->window()->findChild<ProfileActionSheet *>())
                                       ProfileActionSheet::closeFrom(s);
                                   (void)self->clearChatHistory();
                               }}});
}

QCoro::Task<void> UserProfilePage::clearChatHistory() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    AppContainer *container = _container;
    auto api = container->read(apiClientProvider);
    Json body = Json::object();
    body["type"] = 1;
    body["member_ids"] = Json::array({_state.loadedUserId.value_or(_userId).toStdString()});
    try {
        auto create = api->post(QStringLiteral("/chat/create"), body);
        const ApiResponse<Json> chat = co_await create;
        if (!self) co_return;
        if (chat.code != 0 || !chat.data || !chat.data->is_object()) co_return;
        const auto uuid = chat.data->find("uuid");
        if (uuid == chat.data->end() || !uuid->is_string()) co_return;
        const auto segment = encodePathSegment(QString::fromStdString(uuid->get<std::string>()));
        if (!segment) co_return;
        auto clear = api->post(QStringLiteral("/chat/") + *segment + QStringLiteral("/clear"));
        const ApiResponse<Json> r = co_await clear;
        if (!self) co_return;
        if (r.code == 0) {
            auto chats = container->read(chatListProvider);
            [](std::shared_ptr<ChatListNotifier> n) -> QCoro::Task<void> { co_await n->refresh(); }(chats);
            self->_showMessage(QStringLiteral("聊天记录已清空"));
        } else {
            self->_showMessage(r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(QStringLiteral("清空失败，请重试"));
    }
}

void UserProfilePage::showMediaList(const QString &title, const QString &type) {
    if (!_state.privateChatId) {
        _showMessage(QStringLiteral("暂无聊天记录"));
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new MediaListPage(*_state.privateChatId, title, type), ui::PageKind::slide);
}

void UserProfilePage::showCommonGroups() {
    if (_state.commonGroups.isEmpty()) {
        _showMessage(QStringLiteral("暂无共同群组"));
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new CommonGroupsPage(_state.commonGroups, _nameOrUser()), ui::PageKind::slide);
}

void UserProfilePage::showReportPage() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new ReportPage(_userId, QStringLiteral("user"), _nameOrUser()), ui::PageKind::slide);
}

} // namespace lirune
