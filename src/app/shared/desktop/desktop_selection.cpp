/*
 * Holds what the desktop home has selected (rail tab, chat id, chat details and panel request) as
 * four separate state values, with the functions that change them in step. The order of the writes
 * matters, because code that reacts to one value may read another. The panel type is also turned
 * into a name and into a key for the view. When a session ends, resetSelection puts back the
 * starting values.
 */
#include "shared/desktop/desktop_selection.h"

#include "core/services/session/session_scoped.h"

namespace lirune {

// The value is made when the provider is first read, which is why resetSelection may find none.
const Provider<StateValue<int>> desktopNavIndexProvider{
    "desktopNavIndexProvider", [](AppContainer &) { return std::make_shared<StateValue<int>>(kTabChats); }};

// An empty optional means that no chat is open: the state at the start, after closeChat and after
// a change of tab.
const Provider<StateValue<std::optional<QString>>> selectedChatIdProvider{
    "selectedChatIdProvider", [](AppContainer &) { return std::make_shared<StateValue<std::optional<QString>>>(); }};

// Kept apart from the id: switchTab clears the id but leaves these details, so the jump count in
// them carries on.
const Provider<StateValue<std::optional<SelectedChatInfo>>> selectedChatInfoProvider{
    "selectedChatInfoProvider",
    [](AppContainer &) { return std::make_shared<StateValue<std::optional<SelectedChatInfo>>>(); }};

// A default-constructed request stands for a closed panel; closePanel sets exactly that.
const Provider<StateValue<DesktopProfileInfo>> desktopProfileProvider{
    "desktopProfileProvider", [](AppContainer &) { return std::make_shared<StateValue<DesktopProfileInfo>>(); }};

// The table is indexed by the enum's number, so the names must stay in the order of the enum:
// value 3 gives "channel". A new type needs its name at the matching place, and
// kLastDesktopPanelType must not go past the last index, which is 22.
QString desktopPanelTypeName(DesktopPanelType type) {
    static const char *const names[] = {
        "none",
        "user",
        "group",
        "channel",
        "search",
        "searchUsers",
        "momentDetail",
        "momentPublish",
        "momentNotifications",
        "momentSearch",
        "settingsProfile",
        "settingsNotification",
        "settingsPrivacy",
        "settingsDataStorage",
        "settingsChatSettings",
        "settingsDevices",
        "settingsStickers",
        "settingsFaq",
        "settingsAbout",
        "settingsWallet",
        "settingsQrCode",
        "groupEdit",
        "channelEdit",
    };
    const int i = int(type);
    // A number cast to the enum may lie outside the table; it gives a null string and reads no
    // entry.
    return i >= 0 && i <= kLastDesktopPanelType ? QString::fromLatin1(names[i]) : QString();
}

// Panels about one record add its id, so groups 5 and 6 get "group_profile_5" and
// "group_profile_6" and count as different views. The other panels have a fixed key, whatever id
// the request holds. The switch has no default label, so a compiler can warn when a new type lacks
// its case.
QString desktopPanelViewKey(const DesktopProfileInfo &request) {
    const QString &id = request.id;
    switch (request.type) {
    case DesktopPanelType::none: return {};
    case DesktopPanelType::user: return QStringLiteral("user_profile_") + id;
    case DesktopPanelType::group: return QStringLiteral("group_profile_") + id;
    case DesktopPanelType::channel: return QStringLiteral("channel_profile_") + id;
    case DesktopPanelType::search: return QStringLiteral("search_panel");
    case DesktopPanelType::searchUsers: return QStringLiteral("search_users_panel");
    case DesktopPanelType::momentDetail: return QStringLiteral("moment_detail_") + id;
    case DesktopPanelType::momentPublish: return QStringLiteral("moment_publish");
    case DesktopPanelType::momentNotifications: return QStringLiteral("moment_notifications");
    case DesktopPanelType::momentSearch: return QStringLiteral("moment_search");
    case DesktopPanelType::settingsProfile: return QStringLiteral("settings_profile");
    case DesktopPanelType::settingsNotification: return QStringLiteral("settings_notification");
    case DesktopPanelType::settingsPrivacy: return QStringLiteral("settings_privacy");
    case DesktopPanelType::settingsDataStorage: return QStringLiteral("settings_data");
    case DesktopPanelType::settingsChatSettings: return QStringLiteral("settings_chat");
    case DesktopPanelType::settingsDevices: return QStringLiteral("settings_devices");
    case DesktopPanelType::settingsStickers: return QStringLiteral("settings_stickers");
    case DesktopPanelType::settingsFaq: return QStringLiteral("settings_faq");
    case DesktopPanelType::settingsAbout: return QStringLiteral("settings_about");
    case DesktopPanelType::settingsWallet: return QStringLiteral("settings_wallet");
    case DesktopPanelType::settingsQrCode: return QStringLiteral("settings_qrcode");
    case DesktopPanelType::groupEdit: return QStringLiteral("group_edit_") + id;
    case DesktopPanelType::channelEdit: return QStringLiteral("channel_edit_") + id;
    }
    // Reached only by a value that matches no case; it gives the same empty key as none.
    return {};
}

} // namespace lirune

namespace lirune::desktop {

// The details are set before the id, so code that reacts to the new id already finds the details
// of the same chat.
void openChat(AppContainer &c, const SelectedChatInfo &info) {
    c.read(selectedChatInfoProvider)->set(info);
    c.read(selectedChatIdProvider)->set(info.chatId);
}

// Opens the chat with a target message and a request number one above the last. The number makes a
// second jump to the same message differ from the first: after 4 comes 5, and with no earlier
// details it is 1.
void openChatAt(AppContainer &c, SelectedChatInfo info, const QString &messageId) {
    // This refers to the stored value that openChat replaces, so the old count has to be read
    // before that call.
    const std::optional<SelectedChatInfo> &current = c.read(selectedChatInfoProvider)->value();
    info.jumpTo = messageId;
    info.jumpRequest = (current ? current->jumpRequest : 0) + 1;
    openChat(c, info);
}

// The new request replaces the whole old one, so one panel is open at a time.
void openPanel(AppContainer &c, const DesktopProfileInfo &request) { c.read(desktopProfileProvider)->set(request); }

void closePanel(AppContainer &c) { c.read(desktopProfileProvider)->set(DesktopProfileInfo{}); }

// Choosing the current tab again keeps the chat and the panel. For another tab both are cleared
// before the index changes, so code that reacts to the new tab does not meet the old selection.
void switchTab(AppContainer &c, int tab) {
    auto index = c.read(desktopNavIndexProvider);
    if (tab != index->value()) {
        closePanel(c);
        c.read(selectedChatIdProvider)->set(std::nullopt);
    }
    index->set(tab);
}

// The id goes first, the reverse of openChat, so there is no moment with an open chat id whose
// details are already gone.
void closeChat(AppContainer &c) {
    c.read(selectedChatIdProvider)->set(std::nullopt);
    c.read(selectedChatInfoProvider)->set(std::nullopt);
    closePanel(c);
}

// Uses peek, not read, so that ending a session does not create values just to reset them.
void resetSelection(AppContainer &c) {
    // Only what exists holds a selection.
    if (auto id = c.peek(selectedChatIdProvider)) id->set(std::nullopt);
    if (auto info = c.peek(selectedChatInfoProvider)) info->set(std::nullopt);
    if (auto panel = c.peek(desktopProfileProvider)) panel->set(DesktopProfileInfo{});
    // The index is set directly because the chat and the panel are already cleared; switchTab
    // would go through read and could create them.
    if (auto tab = c.peek(desktopNavIndexProvider)) tab->set(kTabChats);
}

// The next account starts at the chats tab with nothing open.
const session::EndOfSession desktopSelectionEnd{session::EndStep::desktopSelection, resetSelection};

} // namespace lirune::desktop
