// The operations of the user profile page: the message, call, video and mute
// buttons, the more-options sheet, contact, block and clear-history actions,
// and the sub-pages they open.
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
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
#include "features/profile/pages/common_groups_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/report_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/haptic_feedback.h"

namespace lirune {
namespace {
// Bar colour for a contact that could not be added or removed; the other messages in these
// operations pass no colour and keep the bar's default.
const QColor kProfileRed(0xE5, 0x39, 0x35);
} // namespace

// A desktop page sits in a panel that is closed through the container, and without a container
// nothing happens there. Elsewhere the page pops itself from the navigator it finds at that
// moment.
void UserProfilePage::close() {
    if (_isDesktop) {
        if (_container) desktop::closePanel(*_container);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

// A desktop page that was given a chat id only closes its panel, with no server call. In every
// other case the chat is asked from the server and, when a row comes back, opened before the panel
// is closed.
QCoro::Task<void> UserProfilePage::startChat() {
    if (!_container) co_return;
    if (_isDesktop && _chatId) {
        desktop::closePanel(*_container);
        co_return;
    }
    // A second tap during a running request ends here. The flag is set before the first wait, so
    // two requests cannot overlap, and it also gives the message button its loading look in
    // _buildActionButtons.
    if (_state.isStartingChat) co_return;
    QPointer<UserProfilePage> self(this);
    _state.isStartingChat = true;
    _requestRebuild();
    // Copied to a local because the page may be gone after the wait, when its members can no
    // longer be read.
    AppContainer *container = _container;
    auto chats = container->read(chatListProvider);
    const QString name = _nameOrUser();
    // Stays empty both when the server gives no chat and when the call throws, so both cases fall
    // through to the reset of isStartingChat at the end.
    std::optional<ChatItem> row;
    try {
        auto request = chats->createPrivateChatFromServer(_userId, name, _avatar);
        row = co_await request;
    } catch (const std::exception &e) {
        LOG_LINE("UserProfile", QStringLiteral("Start chat error: ") + QString::fromUtf8(e.what()));
    }
    // A page closed during the wait also means that the new chat is not opened.
    if (!self) co_return;
    if (row) {
        desktop::openChat(*container, SelectedChatInfo{row->id, name, self->_avatar, ChatType::private_});
        desktop::closePanel(*container);
    }
    // Tested again after the two desktop calls, in case they removed the page, before its state is
    // written.
    if (!self) co_return;
    self->_state.isStartingChat = false;
    self->_requestRebuild();
}

// A placed call leaves nothing to do here. A refused one shows the error text held by the call
// service, if there is one, and an exception ends the operation without a message.
QCoro::Task<void> UserProfilePage::startCall(CallType type) {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    auto calls = _container->read(callServiceProvider);
    bool placed = false;
    try {
        // Avatar and name are those the page was opened with, not the loaded profile's; a missing
        // name becomes the fixed fallback of _nameOrUser.
        auto request = calls->startCall(_avatar, _nameOrUser(), _userId, type);
        placed = co_await request;
    } catch (const std::exception &) {
        co_return;
    }
    if (placed || !self) co_return;
    if (const auto &error = calls->state().errorMessage) self->_showMessage(*error);
}

// The chat to mute is looked for in order: the private chat already found, the chat id given to
// the page, and last a chat created on the server. The flag changes only after the server has
// answered with code 0.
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
                // Kept so that the next tap, and showMediaList, find this chat without creating it
                // again.
                self->_state.privateChatId = row->id;
            }
        }
        // The server was asked and gave no chat, so there is nothing to mute.
        if (!chat) co_return;
        auto request = container->read(chatServiceProvider)->toggleMuteChat(*chat);
        const ApiResponse<bool> r = co_await request;
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(i18n::currentTexts().get(u"set_failed_prefix") + r.message);
            co_return;
        }
        // The server's value wins. An answer without data means that the switch flipped: with
        // isMuted false it becomes true. The flag is read after the wait, so it is the current
        // one.
        const bool muted = r.data ? *r.data : !self->_state.isMuted;
        self->_state.isMuted = muted;
        self->_requestRebuild();
        self->_showMessage(i18n::currentTexts().get(muted ? u"muted" : u"unmuted_done"), std::nullopt, 1000);
    } catch (const std::exception &) {
        if (self) self->_showMessage(i18n::currentTexts().get(u"operation_failed"));
    }
}

// The contact flag picks the label when the sheet is built, while toggleContact reads it anew at
// the tap. The second field of an item is set for the entries that remove something.
void UserProfilePage::showMoreOptions() {
    QPointer<UserProfilePage> self(this);
    const bool contact = _state.isContact;
    QList<ProfileActionSheetItem> items;
    // Each item runs on the page while it is there (the sheet closes itself).
    auto closing = [self](std::function<void(UserProfilePage *)> run) {
        return [self, run] {
            if (!self) return;
            run(self);
        };
    };
    items.append({i18n::LiveText::key(contact ? u"remove_from_contacts" : u"add_to_contacts"), contact,
                  closing([](UserProfilePage *p) { (void)p->toggleContact(); })});
    items.append({i18n::LiveText::key(u"share_contact"), false, closing([](UserProfilePage *p) { p->shareContact(); })});
    // The navigator is looked up at the tap, not when the sheet is built; without one the entry
    // does nothing.
    items.append({i18n::LiveText::key(u"search_messages"), false, closing([](UserProfilePage *p) {
                      if (ui::Navigator *nav = ui::Navigator::of(p))
                          nav->push(new SearchMessagesPage(SearchMessagesPage::Form::user, p->userId(), p->_shownNameOrUser()),
                                    ui::PageKind::slide);
                  })});
    items.append({i18n::LiveText::key(u"clear_history"), true, closing([](UserProfilePage *p) { p->showClearChatDialog(); })});
    ProfileActionSheet::show(this, std::nullopt, std::nullopt, items);
}

// Serves both directions: a contact is removed after a confirmation, anyone else is added at once.
// In both, isContact changes only when the contact list reports success.
QCoro::Task<void> UserProfilePage::toggleContact() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    auto contacts = _container->read(contactListProvider);
    // The id sent by the server is preferred; until the profile has arrived, the id the page was
    // opened with is used.
    const QString id = _state.loadedUserId.value_or(_userId);
    // Taken once before the waits, so the question and the closing message carry the same name
    // even if the profile arrives in between.
    const QString name = displayName();
    if (_state.isContact) {
        ui::ConfirmSpec spec;
        spec.title = i18n::LiveText::key(u"remove_contact_title");
        spec.message = i18n::LiveText::made([arg = name] { return i18n::currentTexts().get(u"remove_contact_message").arg(arg); });
        spec.confirmText = i18n::LiveText::key(u"remove_confirm");
        spec.cancelText = i18n::LiveText::key(u"cancel");
        spec.destructive = true;
        auto answer = ui::showConfirmDialog(this, spec);
        const QVariant yes = co_await answer;
        // An invalid answer counts as a no, so only an explicit yes removes the contact.
        if (!self || !yes.isValid() || !yes.toBool()) co_return;
        auto request = contacts->removeContact(id);
        const bool removed = co_await request;
        if (!self) co_return;
        if (removed) {
            self->_state.isContact = false;
            self->_requestRebuild();
            self->_showMessage(i18n::currentTexts().get(u"contact_removed_done").arg(name));
        } else {
            self->_showMessage(i18n::currentTexts().get(u"remove_failed_retry"), kProfileRed);
        }
        co_return;
    }
    auto request = contacts->addContact(id);
    const bool added = co_await request;
    if (!self) co_return;
    if (added) {
        // The contact list's change signal also leads to _checkIsContact, which returns early once
        // this flag already agrees with the list.
        self->_state.isContact = true;
        self->_requestRebuild();
        self->_showMessage(i18n::currentTexts().get(u"contact_added_done").arg(name));
    } else {
        self->_showMessage(i18n::currentTexts().get(u"add_failed_retry"), kProfileRed);
    }
}

// The name, or its translated fallback, is fixed when the sheet opens, while the sentence around
// it is made from the current language each time the text is asked for.
void UserProfilePage::showBlockDialog() {
    QPointer<UserProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const QString who = _name ? *_name : texts.get(u"this_user");
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = who] { return i18n::currentTexts().get(u"block_user_title").arg(arg); }), i18n::LiveText::key(u"block_user_message"),
                             {{i18n::LiveText::key(u"block_action"), true, [self] {
                                   // The sheet can outlast the page, so the pointer is tested
                                   // before the request is started.
                                   if (!self) return;
                                   (void)self->blockUser();
                               }}});
}

// Sends the id in the request body. On code 0 isBlocked is set, and the rebuild turns the cell in
// _buildSections from blocking to unblocking.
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
            self->_showMessage(i18n::currentTexts().get(u"blocked_done"));
        } else {
            // A server message that is empty is replaced by a translated one, so the bar has a
            // text in either case.
            self->_showMessage(r.message.isEmpty() ? i18n::currentTexts().get(u"block_failed_later") : r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(i18n::currentTexts().get(u"block_network_failed"));
    }
}

// Opened by the same cell as showBlockDialog, which chooses between the two by isBlocked.
void UserProfilePage::showUnblockDialog() {
    QPointer<UserProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const QString who = _name ? *_name : texts.get(u"this_user");
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = who] { return i18n::currentTexts().get(u"unblock_user_title").arg(arg); }), i18n::LiveText::key(u"unblock_user_message"),
                             {{i18n::LiveText::key(u"unblock_action"), true, [self] {
                                   if (!self) return;
                                   (void)self->unblockUser();
                               }}});
}

// Here the id is part of the path, not of the body, so it has to be encoded as a single segment
// first; an id that cannot be encoded gives the failure message and no request.
QCoro::Task<void> UserProfilePage::unblockUser() {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    HapticFeedback::medium();
    auto api = _container->read(apiClientProvider);
    const auto segment = encodePathSegment(_userId);
    if (!segment) {
        _showMessage(i18n::currentTexts().get(u"unblock_failed_later"));
        co_return;
    }
    try {
        auto request = api->del(QStringLiteral("/user/blocked/") + *segment);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) {
            self->_state.isBlocked = false;
            self->_requestRebuild();
            self->_showMessage(i18n::currentTexts().get(u"unblocked_done"));
        } else {
            self->_showMessage(r.message.isEmpty() ? i18n::currentTexts().get(u"unblock_failed_later") : r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(i18n::currentTexts().get(u"network_operation_failed"));
    }
}

// The history is cleared only from the sheet's button; opening the sheet changes nothing.
void UserProfilePage::showClearChatDialog() {
    QPointer<UserProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const QString who = _name ? *_name : texts.get(u"this_user");
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = who] { return i18n::currentTexts().get(u"clear_chat_with_title").arg(arg); }), i18n::LiveText::key(u"cannot_be_undone"),
                             {{i18n::LiveText::key(u"clear_history"), true, [self] {
                                   if (!self) return;
                                   (void)self->clearChatHistory();
                               }}});
}

// Works in two requests: the first asks for the private chat with this user, the second clears it
// by the uuid in that answer, so "ab12" leads to /chat/ab12/clear. It does not depend on
// privateChatId and thus works before a chat has been found.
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
        // This and the next two checks end quietly: a failed or oddly shaped answer, a missing or
        // non-text uuid, and a uuid that cannot be a path segment.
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
            // The reload is started without being awaited, so the message appears at once. The
            // notifier is passed as a parameter, which puts a shared owner into the coroutine's
            // own frame for as long as it runs.
            [](std::shared_ptr<ChatListNotifier> n) -> QCoro::Task<void> { co_await n->refresh(); }(chats);
            self->_showMessage(i18n::currentTexts().get(u"history_cleared"));
        } else {
            self->_showMessage(r.message);
        }
    } catch (const std::exception &) {
        if (self) self->_showMessage(i18n::currentTexts().get(u"clear_failed_retry"));
    }
}

// Needs privateChatId, which the delayed search or toggleMute sets; until then a tap gives the
// same message as a user without a chat. The title travels as a translation key, not as finished
// text.
void UserProfilePage::showMediaList(const QString &titleKey, const QString &type) {
    if (!_state.privateChatId) {
        _showMessage(i18n::currentTexts().get(u"no_chat_history"));
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new MediaListPage(*_state.privateChatId, titleKey, type), ui::PageKind::slide);
}

// The list is empty before _loadCommonGroups has answered as well as when nothing is shared, and
// both show the message.
void UserProfilePage::showCommonGroups() {
    if (_state.commonGroups.isEmpty()) {
        _showMessage(i18n::currentTexts().get(u"no_common_groups"));
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new CommonGroupsPage(_state.commonGroups, _shownNameOrUser()), ui::PageKind::slide);
}

// Reports the id the page was opened with, so it does not depend on the profile having loaded.
void UserProfilePage::showReportPage() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new ReportPage(_userId, QStringLiteral("user"), _shownNameOrUser()), ui::PageKind::slide);
}

} // namespace lirune
