// The operations of the group profile page: joining, the more menu with
// edit, leave and dissolve, the sub-pages, and the administration of one
// member (role, mute, unmute, removal) from its row.
#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/router/location.h"
#include "core/services/api/api_client.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/add_member_sheet.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "shared/desktop/desktop_selection.h"

namespace lirune {
namespace {
// Red marks refusals and failures in this file, green an accepted change of a member.
const QColor kGroupActionRed(0xE5, 0x39, 0x35);
const QColor kGroupActionGreen(0x34, 0xC7, 0x59);

// "/chat/<chat>" + the rest, or none when an id cannot be one path segment.
std::optional<QString> groupAdminPath(const QString &chatId, const QString &rest = {},
                                      const std::optional<QString> &userId = std::nullopt,
                                      const QString &tail = {}) {
    // Both ids are encoded, while rest and tail are fixed text appended as they stand. With chat
    // "42", rest "/members", user "7" and tail "/role" the result is "/chat/42/members/7/role".
    // The callers stop without sending anything when they get none.
    const auto chat = encodePathSegment(chatId);
    if (!chat) return std::nullopt;
    QString path = QStringLiteral("/chat/") + *chat + rest;
    // The tail is added only together with a user id; without one it is dropped, and the path ends
    // after the rest.
    if (userId) {
        const auto user = encodePathSegment(*userId);
        if (!user) return std::nullopt;
        path += QLatin1Char('/') + *user + tail;
    }
    return path;
}

// Reads the exception's text as UTF-8, so that it can follow a translated prefix in a message.
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

// Hands _join the group's own wording, looked up in the language in use when the join starts.
QCoro::Task<void> GroupProfilePage::joinGroup() { return _join(i18n::currentTexts().get(u"group_join_requested")); }

// Opens the message search for this chat. Without a navigator around the page the call does
// nothing.
void GroupProfilePage::searchMessages() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new SearchMessagesPage(SearchMessagesPage::Form::group, _chatId, shownName()), ui::PageKind::slide);
}

void GroupProfilePage::showJoinRequests() {
    if (ui::Navigator *nav = ui::Navigator::of(this))
        nav->push(new JoinRequestsPage(_chatId, JoinRequestsPage::Form::group), ui::PageKind::slide);
}

// Builds the menu from what chatMoreMenu grants the viewer's role. The rows capture a QPointer,
// because a sheet can still deliver a tap after the page has been destroyed.
void GroupProfilePage::showMoreMenu() {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const ChatMenuAction action : chatMoreMenu(myRole())) {
        const bool edit = action == ChatMenuAction::edit;
        const bool leave = action == ChatMenuAction::leave;
        // The label is a function of the current texts, not a finished string. The second value is
        // the destructive flag, true for every action but edit. An action that is neither edit nor
        // leave runs the dissolve dialog, so a new ChatMenuAction needs its own branch here.
        items.append({i18n::LiveText::made([action] { return groupMenuLabel(action, i18n::currentTexts()); }), !edit, [self, edit, leave] {
                          if (!self) return;
                          if (edit) self->editGroup();
                          else if (leave) self->showLeaveDialog();
                          else self->showDissolveDialog();
                      }});
    }
    // A role without any menu action gets no sheet at all, rather than an empty one.
    if (items.isEmpty()) return;
    ProfileActionSheet::show(this, std::nullopt, std::nullopt, items);
}

// Opens the edit panel through the container with the name and avatar the page holds now. Without
// a container there is nowhere to open it, so nothing happens.
void GroupProfilePage::editGroup() {
    if (!_container) return;
    desktop::openPanel(*_container, DesktopProfileInfo{DesktopPanelType::groupEdit, _chatId, _name, _avatar, {}, {}});
}

// Asks before leaving. The one action of the sheet starts leaveGroup and drops its task, so the
// sheet does not wait for the request.
void GroupProfilePage::showLeaveDialog() {
    QPointer<GroupProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    // The name is captured when the sheet opens and falls back to a general word for the group.
    // The sentence around it is looked up each time the function runs.
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = _name.value_or(texts.get(u"this_group"))] { return i18n::currentTexts().get(u"leave_group_title").arg(arg); }),
                             i18n::LiveText::key(u"leave_group_message"),
                             {{i18n::LiveText::key(u"leave_group"), true, [self] {
                                   if (!self) return;
                                   (void)self->leaveGroup();
                               }}});
}

QCoro::Task<void> GroupProfilePage::leaveGroup() { return _leave(); }

// Works as the leave dialog does, with the dissolve wording, and starts dissolveGroup on a tap.
void GroupProfilePage::showDissolveDialog() {
    QPointer<GroupProfilePage> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = _name.value_or(texts.get(u"this_group"))] { return i18n::currentTexts().get(u"dissolve_chat_title").arg(arg); }),
                             i18n::LiveText::key(u"dissolve_group_message"),
                             {{i18n::LiveText::key(u"delete_group"), true, [self] {
                                   if (!self) return;
                                   (void)self->dissolveGroup();
                               }}});
}

// Deletes the chat itself, "/chat/42" for id "42", and leaves for the home location once the
// server accepts. A refusal shows the server's message, an exception the translated prefix and the
// error's text; in both cases the page stays where it is.
QCoro::Task<void> GroupProfilePage::dissolveGroup() {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    const auto path = groupAdminPath(_chatId);
    if (!path) co_return;
    // Kept in a local so that the client is at hand in the coroutine's own frame until the answer
    // has come.
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->del(*path);
        const ApiResponse<Json> r = co_await request;
        // The page may have been destroyed during the wait. From here on members are reached
        // through self, after this check.
        if (!self) co_return;
        if (r.code != 0) {
            self->_showMessage(r.message, kGroupActionRed);
            co_return;
        }
        if (router::AppRouter *router = router::AppRouter::of(self)) router->go(QStringLiteral("/home"));
    } catch (const std::exception &e) {
        // The exception can also surface after the page has closed, so the pointer is tested again
        // before the message.
        if (self) self->_showMessage(i18n::currentTexts().get(u"dissolve_failed_prefix") + errorText(e), kGroupActionRed);
    }
}

// ---------------------------------------------------------------------------
// Members

QString GroupProfilePage::memberProfileLocation(const ChatMember &member) {
    // An id that cannot be one path segment gives an empty location, which openMemberProfile takes
    // as "do not navigate". Otherwise user "7" leads to "/user/7" with the display name in the
    // query, and the avatar too when it is not empty.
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

// Roles are compared as numbers: a viewer below kAdmin goes straight to the member's profile, one
// at kAdmin or above gets the action sheet.
void GroupProfilePage::tapMember(const ChatMember &member) {
    if (!_detail || _detail->isLoading()) return; // the viewer's role is not known yet
    const int role = myRole();
    if (role < member_role::kAdmin) openMemberProfile(member);
    else showMemberActions(member, role);
}

// Turns the actions allowed for this pair of roles and the member's mute state into sheet rows.
// Each row holds its own copy of the member, so a reload of the list while the sheet is open does
// not affect it.
void GroupProfilePage::showMemberActions(const ChatMember &member, int viewerRole) {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const MemberAction action : memberActions(viewerRole, int(member.role), member.isMuted)) {
        // The action takes the page as an argument instead of capturing it, which leaves the check
        // for a closed page to one place, the row's callback below.
        std::function<void(GroupProfilePage *)> run;
        // Each action needs a case here. One left out would leave run empty, and calling an empty
        // std::function throws std::bad_function_call.
        switch (action) {
        case MemberAction::viewProfile: run = [member](GroupProfilePage *p) { p->openMemberProfile(member); }; break;
        case MemberAction::makeAdmin:
            run = [member](GroupProfilePage *p) { (void)p->setMemberRole(member, member_role::kAdmin); };
            break;
        case MemberAction::removeAdmin:
            run = [member](GroupProfilePage *p) { (void)p->setMemberRole(member, member_role::kMember); };
            break;
        case MemberAction::mute: run = [member](GroupProfilePage *p) { p->showMuteOptions(member); }; break;
        case MemberAction::unmute: run = [member](GroupProfilePage *p) { (void)p->unmuteMember(member); }; break;
        case MemberAction::remove: run = [member](GroupProfilePage *p) { (void)p->removeMember(member); }; break;
        }
        // Removal is the one row flagged destructive.
        items.append({i18n::LiveText::made([action] { return memberActionLabel(action, i18n::currentTexts()); }), action == MemberAction::remove, [self, run] {
                          if (!self) return;
                          run(self);
                      }});
    }
    // The sheet's second line names the role of an owner or administrator; for other members it
    // stays unset.
    std::optional<i18n::LiveText> message;
    if (member.role == member_role::kOwner) message = i18n::LiveText::key(u"role_owner");
    else if (member.role == member_role::kAdmin) message = i18n::LiveText::key(u"role_admin");
    ProfileActionSheet::show(this, member.displayName(), message, items);
}

// Offers one row per entry of muteDurations and passes the chosen number of minutes on to
// muteMember.
void GroupProfilePage::showMuteOptions(const ChatMember &member) {
    QPointer<GroupProfilePage> self(this);
    QList<ProfileActionSheetItem> items;
    for (const MuteDuration &d : muteDurations()) {
        // The row captures this number, not the reference d, which ends with the loop while the
        // callback lives on.
        const int minutes = d.minutes;
        items.append({i18n::LiveText::key(d.labelKey), d.isDestructive, [self, member, minutes] {
                          if (!self) return;
                          (void)self->muteMember(member, minutes);
                      }});
    }
    ProfileActionSheet::show(this, i18n::LiveText::made([arg = member.displayName()] { return i18n::currentTexts().get(u"mute_member_title").arg(arg); }), std::nullopt, items);
}

// Shared path of the role, mute, unmute and removal requests. The caller supplies the request as a
// function and its texts ready made; this coroutine adds the client, the lifetime checks, the
// messages and the refresh.
QCoro::Task<void> GroupProfilePage::_sendMemberChange(std::function<QCoro::Task<ApiResponse<Json>>(ApiClient &)> send,
                                                     QString done, QString failurePrefix, bool detailsToo) {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    // Copied to a local before the wait and used after it for the invalidations.
    AppContainer *container = _container;
    auto api = container->read(apiClientProvider);
    try {
        // send receives the client by reference, so api has to stay in this frame until the
        // request is finished. The call stands inside the try, so an exception thrown while
        // starting the request is reported like one thrown while waiting.
        auto request = send(*api);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        // Code 0 means accepted. Any other code ends here, so the member list is not read again
        // after a refusal.
        if (r.code != 0) {
            self->_showMessage(r.message, kGroupActionRed);
            co_return;
        }
        self->_showMessage(done, kGroupActionGreen);
        // Invalidating the provider makes the watched list load anew; the page does not edit its
        // own copy of the members.
        container->invalidate(chatMembersProvider, self->_chatId);
        if (detailsToo) container->invalidate(chatDetailProvider, self->_chatId);
    } catch (const std::exception &e) {
        if (self) self->_showMessage(failurePrefix + errorText(e), kGroupActionRed);
    }
}

// Sends the new role to "/chat/42/members/7/role" for chat "42" and member "7". The member is
// taken by value because a coroutine's reference parameter could dangle once it is suspended.
QCoro::Task<void> GroupProfilePage::setMemberRole(ChatMember member, int role) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/members"), member.userId, QStringLiteral("/role"));
    if (!path) co_return;
    Json body = Json::object();
    body["role"] = role;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    // Any role other than kAdmin is reported as a change to ordinary member.
    const QString done = texts.get(role == member_role::kAdmin ? u"member_made_admin" : u"member_made_member");
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.put(path, body); }, done,
                                     texts.get(u"operation_failed_prefix"));
    co_await std::move(sending);
}

// Here the member travels in the body, not in the path: 60 minutes for user "7" post user_id "7"
// and duration 60 to "/chat/42/mute".
QCoro::Task<void> GroupProfilePage::muteMember(ChatMember member, int minutes) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/mute"));
    if (!path) co_return;
    Json body = Json::object();
    body["user_id"] = member.userId.toStdString();
    body["duration"] = minutes;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    // Path and body are captured by value, so the request function carries all it needs. The
    // two-argument arg() fills both places in one pass, so a "%2" inside a display name is not
    // replaced by the duration.
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.post(path, body); },
                                     texts.get(u"member_muted_done")
                                         .arg(member.displayName(), muteDurationText(minutes, texts)),
                                     texts.get(u"mute_failed_prefix"));
    co_await std::move(sending);
}

// The counterpart of muteMember, with the same body but no duration.
QCoro::Task<void> GroupProfilePage::unmuteMember(ChatMember member) {
    if (!_container) co_return;
    const auto path = groupAdminPath(_chatId, QStringLiteral("/unmute"));
    if (!path) co_return;
    Json body = Json::object();
    body["user_id"] = member.userId.toStdString();
    auto sending = _sendMemberChange([path = *path, body](ApiClient &api) { return api.post(path, body); },
                                     i18n::currentTexts().get(u"member_unmuted_done").arg(member.displayName()),
                                     i18n::currentTexts().get(u"operation_failed_prefix"));
    co_await std::move(sending);
}

// Asks for confirmation first and sends the deletion only after a clear yes, so the page can close
// at two points: during the dialog and during the request.
QCoro::Task<void> GroupProfilePage::removeMember(ChatMember member) {
    if (!_container) co_return;
    QPointer<GroupProfilePage> self(this);
    ui::ConfirmSpec spec;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    spec.title = i18n::LiveText::key(u"member_remove");
    spec.message = i18n::LiveText::made([arg = member.displayName()] { return i18n::currentTexts().get(u"remove_member_message").arg(arg); });
    spec.confirmText = i18n::LiveText::key(u"remove_member_confirm");
    spec.cancelText = i18n::LiveText::key(u"cancel");
    spec.destructive = true;
    auto answer = ui::showConfirmDialog(this, spec);
    const QVariant confirmed = co_await answer;
    // A dialog closed without an answer can give an invalid QVariant, which counts as no. The test
    // of self comes first because the lines below use the page's members.
    if (!self || !(confirmed.isValid() && confirmed.toBool())) co_return;
    const auto path = groupAdminPath(self->_chatId, QStringLiteral("/members"), member.userId);
    if (!path) co_return;
    // The final true also reloads the group's details, whose member count appears under the name
    // in the header.
    auto sending = self->_sendMemberChange([path = *path](ApiClient &api) { return api.del(path); },
                                           texts.get(u"member_removed_done").arg(member.displayName()),
                                           texts.get(u"operation_failed_prefix"), true);
    co_await std::move(sending);
}

// Opens the sheet for adding members; its callback refreshes both the member list and the details,
// since both depend on who belongs to the group.
void GroupProfilePage::showAddMemberSheet() {
    AppContainer *container = _container;
    const QString groupId = _chatId;
    // Captures the container and the id instead of the page, so the refresh does not depend on the
    // page still being open.
    auto *sheet = new AddMemberSheet(groupId, [container, groupId] {
        if (!container) return;
        container->invalidate(chatMembersProvider, groupId);
        container->invalidate(chatDetailProvider, groupId);
    });
    // Four fifths of the window's height, cut to whole pixels: a window of 901 px gives 720.
    sheet->setFixedHeight(int(window()->height() * 0.8));
    (void)ui::showBottomSheet(this, sheet);
}

} // namespace lirune
