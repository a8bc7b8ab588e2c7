#pragma once

// The desktop selection: what the home's content pane shows.
//
// Once the user is signed in, nothing opens by pushing a route. A page that
// would open a chat, a profile, a search or a settings page writes one of the
// four providers below instead, and the desktop home turns their values into
// its content pane:
//
//   provider                   value                           initial
//   desktopNavIndexProvider    the rail tab (DesktopTab)        0 (chats)
//   selectedChatIdProvider     id of the open chat (ChatItem::id) none
//   selectedChatInfoProvider   title, avatar, kind of that chat none
//   desktopProfileProvider     the right-hand panel request     (none, "")
//
// Readers subscribe with onChanged(); writers replace whole values, best
// through the operations at the end of this file, which write in the order
// the home expects:
//
//   desktop::openChat(c, {chatId, name, avatar, ChatType::group});  // a chat list row
//   desktop::openPanel(c, {DesktopPanelType::user, peerId, name, avatar, chatId});
//   desktop::closePanel(c);                                          // back arrows, close buttons
//
// A panel request's view key (desktopPanelViewKey) decides whether a new
// request replaces the panel's page or keeps it: the same key keeps the page
// and its state, another key builds a new page.
//
// The selection outlives the home and is reset at logout.
#include "core/di/app_container.h"
#include "core/di/state_value.h"
#include "core/services/api/models/chat_type.h"

#include <QString>
#include <memory>
#include <optional>

namespace lirune {

struct Moment; // a post of the moments feed

// The rail's tabs, as held by desktopNavIndexProvider. Any other index shows
// the chat list.
enum DesktopTab : int { kTabChats = 0, kTabContacts = 1, kTabSquare = 2, kTabMe = 3 };

// The chat shown in the content pane.
struct SelectedChatInfo {
    QString chatId;                // the same id as selectedChatIdProvider
    std::optional<QString> name;   // title; none shows an empty title
    std::optional<QString> avatar; // avatar URL
    std::optional<ChatType> type;  // none counts as private
    std::optional<QString> jumpTo; // a message to open the chat at (a found message)
    // Tells the picks of a found message apart, so that picking the same one
    // again is a new selection and jumps again (see desktop::openChatAt).
    int jumpRequest = 0;
    bool operator==(const SelectedChatInfo &) const = default;
};

// The kinds of right-hand panel, in this order.
enum class DesktopPanelType {
    none,
    user,
    group,
    channel,
    search,
    searchUsers,
    momentDetail,
    momentPublish,
    momentNotifications,
    momentSearch,
    settingsProfile,
    settingsNotification,
    settingsPrivacy,
    settingsDataStorage,
    settingsChatSettings,
    settingsDevices,
    settingsStickers,
    settingsFaq,
    settingsAbout,
    settingsWallet,
    settingsQrCode,
    groupEdit,
    channelEdit,
};
inline constexpr int kLastDesktopPanelType = int(DesktopPanelType::channelEdit);

// The name of a panel kind as written in code ("settingsNotification"); the
// settings page uses it as the request's id.
QString desktopPanelTypeName(DesktopPanelType type);

// A request for the right-hand panel.
struct DesktopProfileInfo {
    DesktopPanelType type = DesktopPanelType::none;
    // user, group, channel, groupEdit, channelEdit: that user's, group's or
    // channel's id; momentDetail: the moment id; other kinds: a fixed word
    // naming the panel ("search", "search_users", "profile", ...); none: "".
    QString id;
    std::optional<QString> name;   // display name for profile and edit panels
    std::optional<QString> avatar; // avatar URL for profile panels
    std::optional<QString> chatId; // a user panel opened from a private chat: that chat
    std::shared_ptr<const Moment> moment; // momentDetail only
    bool operator==(const DesktopProfileInfo &) const = default;
};

// The view key of the panel a request builds ("user_profile_7",
// "search_panel", "settings_faq", ...); empty for none and for kinds beyond
// the last. Equal keys keep the page shown; different keys replace it.
QString desktopPanelViewKey(const DesktopProfileInfo &request);

extern const Provider<StateValue<int>> desktopNavIndexProvider;
extern const Provider<StateValue<std::optional<QString>>> selectedChatIdProvider;
extern const Provider<StateValue<std::optional<SelectedChatInfo>>> selectedChatInfoProvider;
extern const Provider<StateValue<DesktopProfileInfo>> desktopProfileProvider;

namespace desktop {

// Opens a chat in the content pane: its info, then its id. The tab and the
// panel stay. It shows while the chats or contacts tab is selected.
void openChat(AppContainer &c, const SelectedChatInfo &info);
// Opens a chat at one of its messages (a found message): like openChat, with
// `jumpTo` set to the message and a new `jumpRequest`, so that every call
// brings the message into view and flashes it, also when the same message of
// the chat already open is picked again.
void openChatAt(AppContainer &c, SelectedChatInfo info, const QString &messageId);
// Shows a panel (beside the open chat, or over the whole content pane).
void openPanel(AppContainer &c, const DesktopProfileInfo &request);
// Removes the panel: the request (none, "").
void closePanel(AppContainer &c);
// Selects a rail tab. Another tab than the current one first closes the panel
// and the chat (the chat info stays); the same tab changes nothing else.
void switchTab(AppContainer &c, int tab);
// Closes the open chat and the panel (chat id, chat info and panel cleared).
void closeChat(AppContainer &c);
// The selection as it is at start: chats tab, no chat, no panel.
void resetSelection(AppContainer &c);

} // namespace desktop
} // namespace lirune
