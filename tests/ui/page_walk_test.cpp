// The walk over every page of the desktop home: the four tabs with nothing
// open, a private chat, a group and a channel, and every kind of right-hand
// panel, in the light and the dark theme and in the three languages. On each
// page no text may be drawn in a colour too close to the background under it,
// none may need more room than its widget has by its font's metrics (painted
// captions included), no name may be cut while its view has room for it, and
// the conversation's background follows the theme. One screenshot per page, theme and language: walk_<page>_<theme>_<language>.png.
//
// A new kind of panel must be given its request in panelRequest(), or the
// walk fails: every page joins the walk.
#include "core/i18n/language_notifier.h"
#include "core/services/api/api_client.h"
#include "core/services/desktop/hotkey_service.h"
#include "core/services/desktop/window_service.h"
#include "core/theme/app_theme.h"
#include "features/home/pages/home_desktop_page.h"
#include "features/moments/providers/moment.h"
#include "integration/chat_list_rig.h"
#include "page_walk.h"
#include "shared/desktop/desktop_selection.h"
#include "test_artifacts.h"
#include "test_main.h"

using namespace lirune;
using test::ChatListRig;

namespace {

struct WalkHome {
    ChatListRig rig;
    QString privateChat, groupChat, channelChat, moment;
    std::shared_ptr<const Moment> momentItem;
    std::unique_ptr<HomeDesktopPage> page;

    // Alice with bob in a private chat, a group and an official channel with
    // English names, and a moment of bob's.
    bool start() {
        test::openLocalDatabase();
        if (!rig.start()) return false;
        privateChat = rig.server().createPrivateChat(rig.alice.id, rig.bob.id);
        groupChat = rig.server().createGroup(rig.carol.id, {rig.alice.id, rig.bob.id}, QStringLiteral("Weekend Hikers"));
        channelChat = rig.server().createChannel(rig.bob.id, QStringLiteral("Lirune Announcements"), {rig.alice.id});
        rig.server().setSetting("official_channels", Json::array({channelChat.toStdString()}));
        rig.server().addMessage(privateChat, rig.bob.id, QStringLiteral("hello"));
        rig.server().addMessage(groupChat, rig.carol.id, QStringLiteral("meeting at nine"));
        rig.server().addMessage(channelChat, rig.bob.id, QStringLiteral("Version 2 is out"));
        testserver::MomentSpec spec;
        spec.content = QStringLiteral("Weekend hike");
        moment = rig.server().createMoment(rig.bob.id, spec);
        HotkeyService::resetForTests();
        WindowService::resetForTests();
        QCoro::waitFor(HotkeyService::instance().initialize());
        AppContainer::setCurrent(rig.c.get());
        const auto detail = QCoro::waitFor(rig.c->read(apiClientProvider)->get(QStringLiteral("/moment/%1/detail").arg(moment)));
        if (!detail.data) return false;
        momentItem = std::make_shared<const Moment>(Moment::fromJson(*detail.data));
        page = std::make_unique<HomeDesktopPage>(*rig.c);
        page->resize(1200, 800);
        page->show();
        rig.settle();
        return ChatListRig::waitUntil([&] { return rig.state().isInitialized && rig.state().allChats().size() == 3; });
    }
    ~WalkHome() {
        page.reset();
        AppContainer::setCurrent(nullptr);
        HotkeyService::resetForTests();
        theme::AppTheme::apply(theme::AppTheme::light());
    }
    AppContainer &c() { return *rig.c; }
    // Lets answers arrive and the pages settle (spinners, fades, lists).
    void settle() {
        for (int i = 0; i < 6; ++i) {
            rig.settle();
            rig.sched->advance(400);
            QTest::qWait(15);
        }
    }
};

// The request of each kind of panel; none for a kind the walk does not know.
std::optional<DesktopProfileInfo> panelRequest(DesktopPanelType type, const WalkHome &h) {
    DesktopProfileInfo r;
    r.type = type;
    switch (type) {
    case DesktopPanelType::none: return std::nullopt;
    case DesktopPanelType::user:
        r.id = h.rig.bob.uuid;
        r.name = QStringLiteral("Bob");
        r.chatId = h.privateChat;
        return r;
    case DesktopPanelType::group:
    case DesktopPanelType::groupEdit:
        r.id = h.groupChat;
        r.name = QStringLiteral("Weekend Hikers");
        return r;
    case DesktopPanelType::channel:
    case DesktopPanelType::channelEdit:
        r.id = h.channelChat;
        r.name = QStringLiteral("Lirune Announcements");
        return r;
    case DesktopPanelType::momentDetail:
        r.id = h.moment;
        r.moment = h.momentItem;
        return r;
    case DesktopPanelType::search:
    case DesktopPanelType::searchUsers:
    case DesktopPanelType::momentPublish:
    case DesktopPanelType::momentNotifications:
    case DesktopPanelType::momentSearch:
    case DesktopPanelType::settingsProfile:
    case DesktopPanelType::settingsNotification:
    case DesktopPanelType::settingsPrivacy:
    case DesktopPanelType::settingsDataStorage:
    case DesktopPanelType::settingsChatSettings:
    case DesktopPanelType::settingsDevices:
    case DesktopPanelType::settingsStickers:
    case DesktopPanelType::settingsFaq:
    case DesktopPanelType::settingsAbout:
    case DesktopPanelType::settingsWallet:
    case DesktopPanelType::settingsQrCode:
        r.id = desktopPanelTypeName(type);
        return r;
    }
    return std::nullopt;
}

// The tab a panel opens from, as the user reaches it.
int panelTab(DesktopPanelType type) {
    const int t = int(type);
    if (t >= int(DesktopPanelType::momentDetail) && t <= int(DesktopPanelType::momentSearch)) return kTabSquare;
    if (t >= int(DesktopPanelType::settingsProfile) && t <= int(DesktopPanelType::settingsQrCode)) return kTabMe;
    return kTabChats;
}

struct WalkPage {
    QString name;
    std::function<void(WalkHome &)> open;
};

QList<WalkPage> walkPages(const WalkHome &h) {
    QList<WalkPage> pages;
    const QStringList tabs{QStringLiteral("chats"), QStringLiteral("contacts"), QStringLiteral("moments"),
                           QStringLiteral("settings")};
    for (int tab = 0; tab < tabs.size(); ++tab)
        pages << WalkPage{tabs[tab], [tab](WalkHome &home) {
                              desktop::closePanel(home.c());
                              desktop::switchTab(home.c(), tab);
                          }};
    const auto chat = [](QString id, QString name, ChatType type) {
        return [id, name, type](WalkHome &home) {
            desktop::switchTab(home.c(), kTabChats);
            desktop::closePanel(home.c());
            desktop::openChat(home.c(), SelectedChatInfo{id, name, std::nullopt, type});
        };
    };
    pages << WalkPage{QStringLiteral("private_chat"), chat(h.privateChat, QStringLiteral("Bob"), ChatType::private_)};
    pages << WalkPage{QStringLiteral("group_chat"), chat(h.groupChat, QStringLiteral("Weekend Hikers"), ChatType::group)};
    pages << WalkPage{QStringLiteral("channel_chat"),
                      chat(h.channelChat, QStringLiteral("Lirune Announcements"), ChatType::channel)};
    for (int t = 1; t <= kLastDesktopPanelType; ++t) {
        const auto type = DesktopPanelType(t);
        pages << WalkPage{QStringLiteral("panel_") + desktopPanelTypeName(type), [type](WalkHome &home) {
                              desktop::closePanel(home.c());
                              desktop::switchTab(home.c(), panelTab(type));
                              const std::optional<DesktopProfileInfo> request = panelRequest(type, home);
                              if (request) desktop::openPanel(home.c(), *request);
                          }};
    }
    return pages;
}

} // namespace

class PageWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void everyPageReadsWell_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("language");
        for (const bool dark : {false, true})
            for (const auto language : {i18n::AppLanguage::zhCN, i18n::AppLanguage::zhTW, i18n::AppLanguage::en}) {
                const QByteArray tag = QByteArray(dark ? "dark " : "light ") + i18n::AppLanguage(language).code().toLatin1();
                QTest::newRow(tag.constData()) << dark << int(language);
            }
    }
    void everyPageReadsWell() {
        QFETCH(bool, dark);
        QFETCH(int, language);
        WalkHome h;
        QVERIFY(h.start());
        // Every kind of panel has its request.
        for (int t = 1; t <= kLastDesktopPanelType; ++t)
            QVERIFY2(panelRequest(DesktopPanelType(t), h), qPrintable(desktopPanelTypeName(DesktopPanelType(t))));
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        QCoro::waitFor(h.c().read(i18n::languageProvider)->setLanguage(i18n::AppLanguage::Value(language)));
        h.settle();
        const QString suffix = QStringLiteral("_%1_%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                            i18n::AppLanguage(i18n::AppLanguage::Value(language)).code());
        QStringList faults;
        for (const WalkPage &p : walkPages(h)) {
            p.open(h);
            h.settle();
            const QImage shot = h.page->grab().toImage();
            shot.save(test::artifactPath(QStringLiteral("walk_") + p.name + suffix));
            for (const QString &fault : test::walk::textFaults(h.page.get(), shot) + test::walk::themeFaults(h.page.get(), shot, dark))
                faults << p.name + QStringLiteral(": ") + fault;
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

LIRUNE_TEST_MAIN(PageWalkTest)
#include "page_walk_test.moc"
