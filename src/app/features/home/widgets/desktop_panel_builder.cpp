#include "features/home/widgets/desktop_panel_builder.h"

#include "features/home/desktop_pages.h"
#include "features/home/providers/desktop_selection.h"
#include "features/home/widgets/desktop_panels.h"
#include "features/home/widgets/empty_state_view.h"

namespace lirune {
namespace {

// The title of a page shown under a panel top bar; empty for kinds shown as they are.
QString framedPanelTitle(DesktopPanelType type) {
    switch (type) {
    case DesktopPanelType::momentDetail: return QStringLiteral("动态详情");
    case DesktopPanelType::settingsProfile: return QStringLiteral("个人资料");
    case DesktopPanelType::settingsNotification: return QStringLiteral("通知和声音");
    case DesktopPanelType::settingsPrivacy: return QStringLiteral("隐私和安全");
    case DesktopPanelType::settingsDataStorage: return QStringLiteral("数据和存储");
    case DesktopPanelType::settingsChatSettings: return QStringLiteral("聊天设置");
    case DesktopPanelType::settingsDevices: return QStringLiteral("设备");
    case DesktopPanelType::settingsStickers: return QStringLiteral("贴纸和表情");
    case DesktopPanelType::settingsFaq: return QStringLiteral("常见问题");
    case DesktopPanelType::settingsWallet: return QStringLiteral("钱包");
    case DesktopPanelType::settingsQrCode: return QStringLiteral("我的二维码");
    case DesktopPanelType::groupEdit: return QStringLiteral("编辑群组");
    case DesktopPanelType::channelEdit: return QStringLiteral("编辑频道");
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
    const QString title = framedPanelTitle(request.type);
    if (title.isEmpty()) return page;
    return new DesktopSettingsPanel(container, title, page);
}

} // namespace lirune
