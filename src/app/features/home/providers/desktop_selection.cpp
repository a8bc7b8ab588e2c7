/*
 * Holds the shared selection state of the desktop home: the tab, the open chat's id and info, and
 * the requested side panel, each an observable value kept in the container. Two helpers turn a
 * panel request into text: its kind's name and the key by which a built panel is recognised.
 * ContentPane compares that key with the one it holds to decide whether the current panel stays or
 * is replaced.
 */
#include "features/home/providers/desktop_selection.h"

namespace lirune {

const Provider<StateValue<int>> desktopNavIndexProvider{
    "desktopNavIndexProvider", [](AppContainer &) { return std::make_shared<StateValue<int>>(kTabChats); }};

// The id and the info are separate values, so one can be set without the other: switchTab() clears
// the id alone. Readers that need both have to compare the info's chatId with the id.
const Provider<StateValue<std::optional<QString>>> selectedChatIdProvider{
    "selectedChatIdProvider", [](AppContainer &) { return std::make_shared<StateValue<std::optional<QString>>>(); }};

const Provider<StateValue<std::optional<SelectedChatInfo>>> selectedChatInfoProvider{
    "selectedChatInfoProvider",
    [](AppContainer &) { return std::make_shared<StateValue<std::optional<SelectedChatInfo>>>(); }};

// A default DesktopProfileInfo stands for no panel; closePanel() writes the same value.
const Provider<StateValue<DesktopProfileInfo>> desktopProfileProvider{
    "desktopProfileProvider", [](AppContainer &) { return std::make_shared<StateValue<DesktopProfileInfo>>(); }};

QString desktopPanelTypeName(DesktopPanelType type) {
    // The enum value is the index, so value 4 gives "search". A new kind needs its name at the
    // position of its value, and kLastDesktopPanelType must not pass the last entry, index 22.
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
    // A value outside the table, such as one cast from an unknown number, gives a null string
    // instead of a read past the array.
    return i >= 0 && i <= kLastDesktopPanelType ? QString::fromLatin1(names[i]) : QString();
}

// Kinds that show one particular item add the id, so user 42 gives "user_profile_42" and another
// user gets another page. The other kinds have one fixed key, and a second request for them keeps
// the open page whatever its id.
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
    // Reached by values without a case. As the switch has no default, compilers that check enum
    // switches can report a kind left out.
    return {};
}

} // namespace lirune
