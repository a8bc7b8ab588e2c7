/*
 * Builds the pages of the desktop layout: a chat, a sidebar tab or a side panel, chosen by a tab
 * number or a panel type. The constructors are given no parent, so the caller has to take the
 * pages over. panelPage() can return null, while sidebar() falls back to the chat page for a tab
 * it does not know. A jump to a message has two ways in: chatDetail() for a page being built,
 * jumpInChat() for one that already exists.
 */
#include "shared/desktop/desktop_pages.h"

#include "features/chat/widgets/group_edit/group_edit_page.h"

#include "core/router/route_stand_in_page.h"
#include "core/theme/app_theme.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/pages/chat_page.h"
#include "features/contacts/pages/contacts_page.h"
#include "features/contacts/pages/new_contact_page.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_notifications_page.h"
#include "features/moments/pages/moment_publish_page.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/pages/moments_page.h"
#include "features/profile/pages/channel_profile_page.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/search/pages/search_page.h"
#include "features/settings/pages/chat_settings_page.h"
#include "features/settings/pages/data_storage_page.h"
#include "features/settings/pages/devices_page.h"
#include "features/settings/pages/faq_page.h"
#include "features/settings/pages/notification_settings_page.h"
#include "features/settings/pages/privacy_settings_page.h"
#include "features/settings/pages/profile_page.h"
#include "features/settings/pages/settings_page.h"
#include "features/settings/pages/stickers_page.h"
#include "features/settings/widgets/my_qr_code_body.h"
#include "features/wallet/pages/wallet_page.h"
#include "shared/desktop/desktop_selection.h"

namespace lirune::desktop_pages {
namespace {

// SCAFFOLDING: a page of a later feature, named with what it was given.
QWidget *embeddedStandIn(const QString &page, QStringList details = {}) {
    return new router::RouteStandInPage(page, details);
}

} // namespace

QWidget *chatDetail(AppContainer &, const EmbeddedChat &chat) {
    auto *page = new ChatDetailPage(chat.chatId, chat.name, chat.avatar, chat.type, std::nullopt, true);
    // Set before the caller gets the page. An absent id and an empty one both mean that there is
    // no jump.
    if (chat.jumpTo && !chat.jumpTo->isEmpty()) page->jumpToOnLoad(*chat.jumpTo);
    return page;
}

void jumpInChat(QWidget *page, const QString &messageId) {
    // The caller holds a plain QWidget, which may be another kind of page; the cast then gives
    // null and the request is dropped. A null page is ignored in the same way.
    if (auto *chat = dynamic_cast<ChatDetailPage *>(page)) chat->jumpToMessage(messageId);
}

QWidget *sidebar(AppContainer &container, int tab) {
    switch (tab) {
    case kTabContacts: return new ContactsPage(container, true);
    case kTabSquare: return new MomentsPage(true);
    case kTabMe: return new SettingsPage(container, true);
    // Also takes numbers that match none of the tabs above, so the sidebar is not left without a
    // page.
    default: return new ChatPage(container, true);
    }
}

QWidget *panelPage(AppContainer &container, const DesktopProfileInfo &request) {
    // There is no default label, so a compiler that checks enum switches can point out a panel
    // type added later without a case. At run time such a value reaches the null return at the
    // end.
    switch (request.type) {
    case DesktopPanelType::user:
        return new UserProfilePage(request.id, request.name, request.avatar, request.chatId, true);
    case DesktopPanelType::group: return new GroupProfilePage(request.id, request.name, request.avatar, true);
    case DesktopPanelType::channel: return new ChannelProfilePage(request.id, request.name, request.avatar, true);
    case DesktopPanelType::search: return new SearchPage(container, true);
    case DesktopPanelType::searchUsers: return new NewContactPage(container, true);
    case DesktopPanelType::momentDetail:
        // The detail page is built from the moment itself and not from an id, so a request without
        // one yields no page.
        if (request.moment) return new MomentDetailPage(*request.moment, false, true);
        return nullptr;
    // The dark setting is read once, when the page is made, and passed in as a value.
    case DesktopPanelType::momentPublish: return new MomentPublishPage(theme::AppTheme::isDark(), true);
    case DesktopPanelType::momentNotifications: return new MomentNotificationsPage(true);
    case DesktopPanelType::momentSearch: return new MomentSearchPage(true);
    case DesktopPanelType::settingsProfile: return new ProfilePage(container, true);
    case DesktopPanelType::settingsNotification: return new NotificationSettingsPage(container, true);
    case DesktopPanelType::settingsPrivacy: return new PrivacySettingsPage(container, true);
    case DesktopPanelType::settingsDataStorage: return new DataStoragePage(container, true);
    case DesktopPanelType::settingsChatSettings: return new ChatSettingsPage(container, true);
    case DesktopPanelType::settingsDevices: return new DevicesPage(container, true);
    case DesktopPanelType::settingsStickers: return new StickersPage(container, true);
    case DesktopPanelType::settingsFaq: return new FAQPage(container, true);
    case DesktopPanelType::settingsWallet: return WalletPage::create(true);
    case DesktopPanelType::settingsQrCode: return new MyQrCodeBody(container, true);
    // One page edits both kinds. It gets just the id, not the name or avatar of the request.
    case DesktopPanelType::groupEdit:
    case DesktopPanelType::channelEdit:
        return new GroupEditPage(container, request.id, true);
    case DesktopPanelType::none:
    // These two have no page here; the caller gets null and must check for it.
    case DesktopPanelType::settingsAbout: break;
    }
    return nullptr;
}

} // namespace lirune::desktop_pages
