#include "features/home/widgets/desktop_panel_builder.h"

#include "core/i18n/live_texts.h"
#include "features/home/widgets/desktop_panels.h"
#include "features/home/widgets/empty_state_view.h"
#include "shared/desktop/desktop_pages.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/page_top_bar.h"

namespace lirune {
namespace {

// The title of a page shown under a panel top bar: the key of its text in
// the current language, or a fixed text; none for kinds shown as they are.
struct FramedPanelTitle {
    QString key;
    QString text;
};

FramedPanelTitle framedPanelTitle(DesktopPanelType type) {
    const auto keyed = [](const char *key) { return FramedPanelTitle{QString::fromLatin1(key), {}}; };
    switch (type) {
    case DesktopPanelType::momentDetail: return keyed("moment_detail");
    case DesktopPanelType::settingsProfile: return keyed("profile");
    case DesktopPanelType::settingsNotification: return keyed("notification_settings");
    case DesktopPanelType::settingsPrivacy: return keyed("privacy_and_security");
    case DesktopPanelType::settingsDataStorage: return keyed("data_storage");
    case DesktopPanelType::settingsChatSettings: return keyed("chat_settings");
    case DesktopPanelType::settingsDevices: return keyed("devices");
    case DesktopPanelType::settingsStickers: return keyed("stickers_emoji");
    case DesktopPanelType::settingsFaq: return keyed("faq");
    case DesktopPanelType::settingsWallet: return keyed("wallet");
    case DesktopPanelType::settingsQrCode: return keyed("my_qr_code");
    case DesktopPanelType::groupEdit: return keyed("edit_group_title");
    case DesktopPanelType::channelEdit: return keyed("edit_channel_title");
    default: return {};
    }
}

} // namespace

QWidget *buildDesktopPanel(AppContainer &container, const DesktopProfileInfo &request) {
    const int index = int(request.type);
    const bool emptyState = request.type == DesktopPanelType::none || index < 0 || index > kLastDesktopPanelType ||
                            (request.type == DesktopPanelType::momentDetail && !request.moment);
    if (emptyState) return new EmptyStateView(); // the chats texts in Simplified Chinese
    if (request.type == DesktopPanelType::settingsAbout) return new DesktopAboutPanel(container);
    QWidget *page = desktop_pages::panelPage(container, request);
    const FramedPanelTitle title = framedPanelTitle(request.type);
    if (title.key.isEmpty() && title.text.isEmpty()) return page;
    auto *panel = new DesktopSettingsPanel(container, title.text, page);
    if (!title.key.isEmpty()) {
        // The title follows the language while the panel is open.
        auto *texts = i18n::LiveTexts::of(panel);
        texts->bindTo(panel->topBar(), title.key, &PageTopBar::setTitle);
    }
    return panel;
}

} // namespace lirune
