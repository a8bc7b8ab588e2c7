// The desktop home against the test backend: alice signed in with a few
// chats, the home on screen (offscreen), time on the fake clock, hot keys
// and sounds on the fake platform.
#include "core/i18n/language_notifier.h"
#include "core/services/desktop/hotkey_service.h"
#include "core/services/desktop/window_service.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/widgets/chat_top_bar.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/home/pages/home_desktop_page.h"
#include "features/home/widgets/content_pane.h"
#include "features/home/widgets/desktop_panels.h"
#include "features/home/widgets/empty_state_view.h"
#include "features/home/widgets/nav_rail.h"
#include "features/home/widgets/sidebar_divider.h"
#include "integration/chat_list_rig.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/page_top_bar.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QMouseEvent>

using namespace lirune;
using test::ChatListRig;

namespace {

struct Home {
    ChatListRig rig;
    QString privateChat, groupChat;
    std::unique_ptr<HomeDesktopPage> page;

    // Alice with a private chat (bob wrote twice) and a group (carol wrote once).
    bool start() {
        test::openLocalDatabase();
        if (!rig.start()) return false;
        privateChat = rig.server().createPrivateChat(rig.alice.id, rig.bob.id);
        groupChat = rig.server().createGroup(rig.carol.id, {rig.alice.id}, QStringLiteral("Team"));
        rig.server().addMessage(privateChat, rig.bob.id, QStringLiteral("hello"));
        rig.server().addMessage(groupChat, rig.carol.id, QStringLiteral("meeting"));
        rig.server().addMessage(privateChat, rig.bob.id, QStringLiteral("are you there"));
        HotkeyService::resetForTests();
        WindowService::resetForTests();
        QCoro::waitFor(HotkeyService::instance().initialize());
        AppContainer::setCurrent(rig.c.get());
        open();
        return ChatListRig::waitUntil([&] { return rig.state().isInitialized && rig.state().allChats().size() == 2; });
    }
    void open() {
        page = std::make_unique<HomeDesktopPage>(*rig.c);
        page->resize(1200, 800);
        page->show();
        settle();
    }
    ~Home() {
        page.reset();
        AppContainer::setCurrent(nullptr);
        HotkeyService::resetForTests();
    }
    void settle() { rig.settle(); }
    AppContainer &c() { return *rig.c; }
    ContentPane *content() { return page->content(); }
    bool press(int key) {
        const bool ran = rig.platform().hotKeys->press(key, Qt::ControlModifier);
        settle();
        return ran;
    }
    int tab() { return c().read(desktopNavIndexProvider)->value(); }
    std::optional<QString> chatId() { return c().read(selectedChatIdProvider)->value(); }
    DesktopPanelType panel() { return c().read(desktopProfileProvider)->value().type; }
    void openChat(const QString &id) {
        desktop::openChat(c(), SelectedChatInfo{id, QStringLiteral("Bob"), std::nullopt, ChatType::private_});
        settle();
    }
    // Drags the divider by dx pixels in steps, then lets go.
    void drag(int dx) {
        SidebarDivider *d = page->divider();
        const QPoint start(SidebarDivider::kGrab, 100);
        // The pointer's place on the screen; the divider moves under it.
        const QPointF global = d->mapToGlobal(QPointF(start));
        QTest::mousePress(d, Qt::LeftButton, {}, start);
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start), global + QPointF(dx * i / steps, 0), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(d, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start), global + QPointF(dx, 0), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d, &release);
    }
    void clickTab(int t) {
        QTest::mouseClick(page->rail(), Qt::LeftButton, {}, page->rail()->tileRect(t).center());
        settle();
    }
    std::optional<double> storedWidth() { return Preferences::instance().getDouble(QStringLiteral("sidebar_width")); }
};

ChatItem unreadRow(const QString &id, qint64 unread, bool pinned = false) {
    ChatItem r;
    r.id = id;
    r.unreadCount = unread;
    r.isPinned = pinned;
    return r;
}

} // namespace

class DesktopHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    // Rail 68 px, sidebar 320 px from x 68, the line at 388, the content pane
    // filling the rest with the chats tab's empty state; the chat list rows
    // in the sidebar below its 28 px top gap.
    void fourColumns() {
        Home h;
        QVERIFY(h.start());
        HomeDesktopPage *page = h.page.get();
        QCOMPARE(page->rail()->geometry(), QRect(0, 0, 68, 800));
        QCOMPARE(page->sidebarColumn()->geometry(), QRect(68, 0, 320, 800));
        QCOMPARE(page->divider()->lineX(), 388);
        QCOMPARE(h.content()->geometry(), QRect(389, 0, 811, 800));
        QVERIFY(h.content()->emptyState()->isVisible());
        QCOMPARE(h.content()->emptyState()->line(), QStringLiteral("选择一个聊天开始对话"));
        QCOMPARE(h.content()->emptyState()->hint(), QStringLiteral("或按 Ctrl+N 创建新聊天"));
        auto *list = dynamic_cast<ChatPage *>(page->sidebarPage());
        QVERIFY(list);
        QCOMPARE(list->geometry(), QRect(0, 28, 320, 772));
        QTRY_COMPARE(list->rowCount(), 2);
        // The rail knows the user and the unread messages (bob 2, carol 1).
        QVERIFY(page->rail()->avatar()->isVisible());
        QCOMPARE(page->rail()->avatar()->spec().colorId, std::optional<QString>(h.rig.alice.uuid));
        QCOMPARE(page->rail()->badgeText(), QStringLiteral("3"));
    }

    void badge_data() {
        QTest::addColumn<QList<qint64>>("pinned");
        QTest::addColumn<QList<qint64>>("regular");
        QTest::addColumn<QString>("badge");
        QTest::newRow("nothing unread") << QList<qint64>{0} << QList<qint64>{0, 0} << "";
        QTest::newRow("one") << QList<qint64>{} << QList<qint64>{1} << "1";
        QTest::newRow("99") << QList<qint64>{} << QList<qint64>{99} << "99";
        QTest::newRow("100") << QList<qint64>{} << QList<qint64>{100} << "99+";
        QTest::newRow("pinned and regular add up to 99") << QList<qint64>{40} << QList<qint64>{59} << "99";
        QTest::newRow("pinned and regular add up to 100") << QList<qint64>{40} << QList<qint64>{60} << "99+";
        QTest::newRow("counts below 1 add nothing") << QList<qint64>{-5} << QList<qint64>{0, 7, -1} << "7";
    }
    void badge() {
        QFETCH(QList<qint64>, pinned);
        QFETCH(QList<qint64>, regular);
        QFETCH(QString, badge);
        ChatListState state;
        int n = 0;
        for (qint64 u : pinned) state.pinnedChats.append(unreadRow(QString::number(n++), u, true));
        for (qint64 u : regular) state.regularChats.append(unreadRow(QString::number(n++), u));
        QCOMPARE(NavRail::badgeText(state.unreadTotal()), badge);
    }

    void storedWidthIsClampedOnLoad_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("too wide") << 900.0 << 450.0;
        QTest::newRow("too narrow") << 100.0 << 260.0;
        QTest::newRow("within") << 300.0 << 300.0;
    }
    void storedWidthIsClampedOnLoad() {
        QFETCH(double, stored);
        QFETCH(double, shown);
        Home h;
        QVERIFY(h.start());
        h.page.reset();
        Preferences::instance().setDouble(QStringLiteral("sidebar_width"), stored);
        h.open();
        QCOMPARE(h.page->sidebarWidth(), shown);
        QCOMPARE(h.page->sidebarColumn()->width(), int(shown));
        QCOMPARE(h.content()->x(), 68 + int(shown) + 1);
    }

    // Drags stop at 260 and 450 px.
    void dragsAreClamped() {
        Home h;
        QVERIFY(h.start());
        h.drag(-400);
        QCOMPARE(h.page->sidebarWidth(), 260.0);
        QCOMPARE(h.page->divider()->lineX(), 68 + 260);
        h.drag(600);
        QCOMPARE(h.page->sidebarWidth(), 450.0);
        QCOMPARE(h.content()->geometry(), QRect(68 + 450 + 1, 0, 1200 - 519, 800));
    }

    // Two drags ending within 500 ms save once, with the width at the end of
    // the second; nothing is saved while dragging.
    void twoDragsSaveOnce() {
        Home h;
        QVERIFY(h.start());
        h.drag(40);
        QVERIFY(!h.storedWidth());
        h.rig.sched->advance(300);
        QVERIFY(!h.storedWidth());
        h.drag(-20);
        h.rig.sched->advance(499);
        QVERIFY(!h.storedWidth());
        h.rig.sched->advance(1);
        QCOMPARE(h.storedWidth().value_or(-1), 340.0);
        Preferences::instance().remove(QStringLiteral("sidebar_width"));
        h.rig.sched->advance(2000);
        QVERIFY(!h.storedWidth()); // no second save
    }

    // A home that goes within 500 ms of a drag writes the width at once.
    void pendingWidthIsSavedOnDispose() {
        Home h;
        QVERIFY(h.start());
        h.drag(-50);
        h.rig.sched->advance(100);
        QVERIFY(!h.storedWidth());
        h.page.reset();
        QCOMPARE(h.storedWidth().value_or(-1), 270.0);
    }

    // The same view key keeps the panel's page; another key replaces it.
    void panelKeyKeepsOrReplacesThePage() {
        Home h;
        QVERIFY(h.start());
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::user, QStringLiteral("7"), QStringLiteral("A")});
        h.settle();
        QPointer<QWidget> first = h.content()->panel();
        QVERIFY(first);
        QCOMPARE(h.content()->panelKey(), QStringLiteral("user_profile_7"));
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::user, QStringLiteral("7"), QStringLiteral("A again")});
        h.settle();
        QCOMPARE(h.content()->panel(), first.data());
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::user, QStringLiteral("8")});
        h.settle();
        QVERIFY(!first); // replaced, and gone
        QPointer<QWidget> second = h.content()->panel();
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::settingsNotification,
                                                     QStringLiteral("settingsNotification")});
        h.settle();
        QVERIFY(!second);
        QPointer<QWidget> notifications = h.content()->panel();
        auto *framed = dynamic_cast<DesktopSettingsPanel *>(notifications.data());
        QVERIFY(framed);
        QCOMPARE(framed->title(), QStringLiteral("通知和声音"));
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::settingsNotification,
                                                     QStringLiteral("settingsNotification")});
        h.settle();
        QCOMPARE(h.content()->panel(), notifications.data());
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::settingsPrivacy, QStringLiteral("settingsPrivacy")});
        h.settle();
        QVERIFY(!notifications);
        // The back arrow closes the panel (and removes it).
        QPointer<QWidget> privacy = h.content()->panel();
        auto *back = static_cast<DesktopSettingsPanel *>(privacy.data())->topBar()->leadingButton();
        QTest::mouseClick(back, Qt::LeftButton);
        h.settle();
        QCOMPARE(h.panel(), DesktopPanelType::none);
        QVERIFY(!privacy);
        QVERIFY(h.content()->emptyState()->isVisible());
    }

    // Ctrl+K with a chat open: the chat and a 360 px panel beside it (the
    // chat keeps its page); with no chat: the panel over the whole pane.
    void searchHotkey() {
        Home h;
        QVERIFY(h.start());
        QVERIFY(h.press(Qt::Key_K));
        QCOMPARE(h.panel(), DesktopPanelType::search);
        QCOMPARE(h.content()->panel()->geometry(), QRect(0, 0, 811, 800));
        QVERIFY(!h.content()->emptyState()->isVisible());
        desktop::closePanel(h.c());
        h.openChat(h.privateChat);
        QPointer<QWidget> chat = h.content()->chatPage();
        QVERIFY(chat);
        QCOMPARE(chat->geometry(), QRect(0, 0, 811, 800));
        QVERIFY(h.press(Qt::Key_K));
        QCOMPARE(h.content()->chatPage(), chat.data());
        QCOMPARE(chat->geometry(), QRect(0, 0, 811 - 361, 800));
        QCOMPARE(h.content()->panel()->geometry(), QRect(811 - 360, 0, 360, 800));
        QCOMPARE(h.tab(), int(kTabChats));
        QCOMPARE(h.chatId(), std::optional<QString>(h.privateChat));
    }

    void chatTitleOpensTheProfilePanel_data() {
        QTest::addColumn<bool>("group");
        QTest::newRow("private chat") << false;
        QTest::newRow("group") << true;
    }
    // A click on the open chat's title asks for its profile in the 360 px
    // panel beside the chat, not a page over the whole window.
    void chatTitleOpensTheProfilePanel() {
        QFETCH(bool, group);
        Home h;
        QVERIFY(h.start());
        const QString chatId = group ? h.groupChat : h.privateChat;
        desktop::openChat(h.c(), SelectedChatInfo{chatId, group ? QStringLiteral("Team") : QStringLiteral("Bob"),
                                                  std::nullopt, group ? ChatType::group : ChatType::private_});
        h.settle();
        auto *chat = dynamic_cast<ChatDetailPage *>(h.content()->chatPage());
        QVERIFY(chat);
        QTRY_VERIFY(chat->initialLoadDone());
        h.settle();
        QTest::mouseClick(chat->topBar(), Qt::LeftButton, {}, chat->topBar()->rect().center());
        h.settle();
        const DesktopProfileInfo panel = h.c().read(desktopProfileProvider)->value();
        QCOMPARE(panel.type, group ? DesktopPanelType::group : DesktopPanelType::user);
        QCOMPARE(panel.id, group ? h.groupChat : h.rig.bob.idText());
        QCOMPARE(panel.chatId, group ? std::optional<QString>() : std::optional<QString>(h.privateChat));
        QCOMPARE(panel.name, std::optional<QString>(group ? QStringLiteral("Team") : QStringLiteral("Bob")));
        QCOMPARE(h.content()->chatPage(), chat);
        QVERIFY(h.content()->panel());
        QCOMPARE(h.content()->panel()->geometry(), QRect(811 - 360, 0, 360, 800));
        QCOMPARE(h.chatId(), std::optional<QString>(chatId));
        QVERIFY(!test::saveGrab(h.page.get(), group ? QStringLiteral("desktop_home_group_panel")
                                                     : QStringLiteral("desktop_home_user_panel"))
                     .isEmpty());
    }

    // Ctrl+N with a chat open in the chats tab: the contacts tab, the chat
    // closed, the user search over the whole pane.
    void newChatHotkey() {
        Home h;
        QVERIFY(h.start());
        h.openChat(h.privateChat);
        QVERIFY(h.content()->chatPage());
        QVERIFY(h.press(Qt::Key_N));
        QCOMPARE(h.tab(), int(kTabContacts));
        QVERIFY(!h.chatId());
        QCOMPARE(h.panel(), DesktopPanelType::searchUsers);
        QVERIFY(!h.content()->chatPage());
        QCOMPARE(h.content()->panelKey(), QStringLiteral("search_users_panel"));
        QCOMPARE(h.content()->panel()->geometry(), QRect(0, 0, 811, 800));
        QCOMPARE(h.page->rail()->selected(), int(kTabContacts));
    }

    // Ctrl+W closes chat and panel; Ctrl+, opens the me tab.
    void closeAndSettingsHotkeys() {
        Home h;
        QVERIFY(h.start());
        h.openChat(h.privateChat);
        QVERIFY(h.press(Qt::Key_K));
        QVERIFY(h.press(Qt::Key_W));
        QVERIFY(!h.chatId());
        QVERIFY(!h.c().read(selectedChatInfoProvider)->value());
        QCOMPARE(h.panel(), DesktopPanelType::none);
        QVERIFY(h.content()->emptyState()->isVisible());
        QVERIFY(h.press(Qt::Key_Comma));
        QCOMPARE(h.tab(), int(kTabMe));
        QCOMPARE(h.content()->emptyState()->line(), QStringLiteral("选择设置项查看详情"));
    }

    // Ctrl+Down/Up walk the chat list rows and open them with their kind.
    void nextAndPreviousChatHotkeys() {
        Home h;
        QVERIFY(h.start());
        const QList<ChatItem> rows = h.rig.state().allChats();
        QVERIFY(h.press(Qt::Key_Down));
        QCOMPARE(h.chatId(), std::optional<QString>(rows[0].id));
        QVERIFY(h.press(Qt::Key_Down));
        QCOMPARE(h.chatId(), std::optional<QString>(rows[1].id));
        QVERIFY(h.press(Qt::Key_Down)); // wraps
        QCOMPARE(h.chatId(), std::optional<QString>(rows[0].id));
        QVERIFY(h.press(Qt::Key_Up)); // wraps back
        QCOMPARE(h.chatId(), std::optional<QString>(rows[1].id));
        const auto info = h.c().read(selectedChatInfoProvider)->value();
        QVERIFY(info);
        QCOMPARE(info->chatId, rows[1].id);
        QCOMPARE(info->name, std::optional<QString>(rows[1].name));
        QCOMPARE(info->type, std::optional<ChatType>(chatTypeOf(rows[1].type)));
        QCOMPARE(h.content()->chatKey(), QStringLiteral("chat_") + rows[1].id);
    }

    // A found message opens its chat at that message: a chat opened from
    // elsewhere builds its page there, the chat already open jumps in its own
    // page (its draft kept), and picking the same found message again jumps
    // again. Opening the chat again without a message keeps the page.
    void chatOpensAtAFoundMessage_data() {
        QTest::addColumn<bool>("openBefore"); // a chat is open when the message is picked
        QTest::addColumn<bool>("sameChat");   // the found message's chat
        QTest::addColumn<int>("picks");       // times the found message is picked
        QTest::newRow("nothing open") << false << true << 1;
        QTest::newRow("same chat already open") << true << true << 1;
        QTest::newRow("same result picked twice") << false << true << 2;
        QTest::newRow("a different chat") << true << false << 1;
    }
    void chatOpensAtAFoundMessage() {
        QFETCH(bool, openBefore);
        QFETCH(bool, sameChat);
        QFETCH(int, picks);
        Home h;
        QVERIFY(h.start());
        QString oldId;
        for (int i = 0; i < 100; ++i) {
            const Json m = h.rig.server().addMessage(h.privateChat, h.rig.bob.id, QStringLiteral("message %1").arg(i));
            if (i == 3) oldId = QString::fromStdString(m.value("msg_id", m.value("id", std::string())));
        }
        // A frame at a time: older pages load and the list lays out.
        const auto runUntil = [&](const std::function<bool()> &done) {
            for (int i = 0; i < 400 && !done(); ++i) {
                h.rig.sched->advance(16);
                QTest::qWait(2);
            }
            return done();
        };
        const auto shown = [&] { return QPointer<ChatDetailPage>(dynamic_cast<ChatDetailPage *>(h.content()->chatPage())); };
        QPointer<ChatDetailPage> before;
        const QString draft = QStringLiteral("half a sentence");
        if (openBefore) {
            h.openChat(sameChat ? h.privateChat : h.groupChat);
            before = shown();
            QVERIFY(before);
            QVERIFY(runUntil([&] { return before->initialLoadDone(); }));
            before->composer()->field()->insertPlainText(draft);
        }
        QPointer<ChatDetailPage> found = before;
        for (int pick = 1; pick <= picks; ++pick) {
            const int flashes = found && found->highlight() ? found->highlight()->second : 0;
            // What a tap on the hit in the search panel does.
            desktop::closePanel(h.c());
            desktop::openChatAt(h.c(), SelectedChatInfo{h.privateChat, QStringLiteral("Bob"), std::nullopt,
                                                        ChatType::private_},
                                oldId);
            h.settle();
            const bool keeps = pick > 1 || (openBefore && sameChat);
            if (keeps) QCOMPARE(shown().data(), found.data());
            else QVERIFY(shown() && shown() != found);
            found = shown();
            QVERIFY2(runUntil([&] { return found->highlight() && found->highlight()->second > flashes; }),
                     qPrintable(QStringLiteral("pick %1").arg(pick)));
            QCOMPARE(found->highlight()->first, oldId);
            QVERIFY(runUntil([&] { return !found->messageList()->messageRect(oldId).isEmpty(); }));
        }
        if (openBefore && sameChat) QCOMPARE(found->composer()->field()->toPlainText(), draft);
        if (openBefore && !sameChat) QVERIFY(!before);
        h.openChat(h.privateChat);
        QCOMPARE(h.content()->chatPage(), found.data());
    }

    // In the square tab the selection moves but the pane keeps the tab's
    // empty state; going back to chats clears that selection.
    void selectionOutsideTheChatTabsIsNotShown() {
        Home h;
        QVERIFY(h.start());
        h.clickTab(kTabSquare);
        QVERIFY(h.press(Qt::Key_Down));
        QVERIFY(h.chatId());
        QVERIFY(!h.content()->chatPage());
        QCOMPARE(h.content()->emptyState()->line(), QStringLiteral("选择一条动态查看详情"));
        h.clickTab(kTabChats);
        QVERIFY(!h.chatId());
        QVERIFY(!h.content()->chatPage());
        // A chat selected from the contacts tab shows like in the chats tab.
        h.clickTab(kTabContacts);
        h.openChat(h.groupChat);
        QVERIFY(h.content()->chatPage());
    }

    // Clicking the selected rail tile keeps the chat and the panel; another
    // tile clears both.
    void railClicks() {
        Home h;
        QVERIFY(h.start());
        h.openChat(h.privateChat);
        QVERIFY(h.press(Qt::Key_K));
        h.clickTab(kTabChats);
        QVERIFY(h.content()->chatPage() && h.content()->panel());
        h.clickTab(kTabContacts);
        QVERIFY(!h.chatId());
        QCOMPARE(h.panel(), DesktopPanelType::none);
        QVERIFY(!h.content()->chatPage() && !h.content()->panel());
        QCOMPARE(h.content()->emptyState()->line(), QStringLiteral("选择联系人开始聊天"));
        // The avatar opens the me tab.
        QTest::mouseClick(h.page->rail(), Qt::LeftButton, {}, h.page->rail()->avatarRingRect().center());
        h.settle();
        QCOMPARE(h.tab(), int(kTabMe));
    }

    void emptyStateTexts_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("hint");
        QTest::newRow("chats zh_CN") << 0 << "zh_CN" << "选择一个聊天开始对话" << "或按 Ctrl+N 创建新聊天";
        QTest::newRow("chats zh_TW") << 0 << "zh_TW" << "選擇一個聊天開始對話" << "或按 Ctrl+N 創建新聊天";
        QTest::newRow("chats en") << 0 << "en" << "Select a chat to start messaging" << "or press Ctrl+N to start a new chat";
        QTest::newRow("contacts zh_CN") << 1 << "zh_CN" << "选择联系人开始聊天" << "或按 Ctrl+N 添加新联系人";
        QTest::newRow("contacts zh_TW") << 1 << "zh_TW" << "選擇聯絡人開始聊天" << "或按 Ctrl+N 添加新聯絡人";
        QTest::newRow("contacts en") << 1 << "en" << "Select a contact to start chatting" << "or press Ctrl+N to add a new contact";
        QTest::newRow("square zh_CN") << 2 << "zh_CN" << "选择一条动态查看详情" << "点击动态卡片查看完整内容";
        QTest::newRow("square en") << 2 << "en" << "Select a post to view details" << "Click on a post card to view full content";
        QTest::newRow("me zh_TW") << 3 << "zh_TW" << "選擇設定項查看詳情" << "點擊左側選單項進行設定";
        QTest::newRow("me en") << 3 << "en" << "Select a setting to view details" << "Click on a menu item to configure";
        QTest::newRow("unknown tab gives the chats texts") << 7 << "en" << "Select a chat to start messaging"
                                                           << "or press Ctrl+N to start a new chat";
    }
    void emptyStateTexts() {
        QFETCH(int, tab);
        QFETCH(QString, language);
        QFETCH(QString, line);
        QFETCH(QString, hint);
        const auto texts = EmptyStateView::texts(tab, i18n::AppLanguage::fromCode(language));
        QCOMPARE(texts.line, line);
        QCOMPARE(texts.hint, hint);
    }

    // The pane follows the language; a moment detail request without its
    // moment shows the chats texts in Simplified Chinese whatever the language.
    void languageAndMomentWithoutMoment() {
        Home h;
        QVERIFY(h.start());
        QCoro::waitFor(h.c().read(i18n::languageProvider)->setLanguage(i18n::AppLanguage::en));
        h.clickTab(kTabContacts);
        QCOMPARE(h.content()->emptyState()->line(), QStringLiteral("Select a contact to start chatting"));
        QCOMPARE(h.page->rail()->tileLabel(kTabContacts), QStringLiteral("Contacts"));
        desktop::openPanel(h.c(), DesktopProfileInfo{DesktopPanelType::momentDetail, QStringLiteral("m1")});
        h.settle();
        auto *empty = dynamic_cast<EmptyStateView *>(h.content()->panel());
        QVERIFY(empty);
        QCOMPARE(empty->line(), QStringLiteral("选择一个聊天开始对话"));
        QVERIFY(!h.content()->emptyState()->isVisible());
    }

    // A home rebuilt by the router (the new one made before the old one goes)
    // keeps the hot keys working.
    void hotkeysSurviveARebuiltHome() {
        Home h;
        QVERIFY(h.start());
        auto old = std::move(h.page);
        h.open();
        old.reset();
        QVERIFY(h.press(Qt::Key_K));
        QCOMPARE(h.panel(), DesktopPanelType::search);
        QVERIFY(h.press(Qt::Key_Comma));
        QCOMPARE(h.tab(), int(kTabMe));
    }

    // Hot keys act only while a home is shown; afterwards they only log.
    void hotkeysWithoutAHomeOnlyLog() {
        Home h;
        QVERIFY(h.start());
        h.page.reset();
        test::clearLog();
        QVERIFY(h.press(Qt::Key_N));
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Triggered: new_chat")));
        QCOMPARE(h.tab(), int(kTabChats));
        QCOMPARE(h.panel(), DesktopPanelType::none);
    }

    // With nothing but the home on screen, a new message from another user
    // raises the badge, plays the sound and shows a system notification; a
    // message in a chat the list does not hold yet brings that chat in.
    void pushesRunFromTheFirstSecond() {
        Home h;
        QVERIFY(h.start());
        QTRY_COMPARE(h.page->rail()->badgeText(), QStringLiteral("3"));
        h.rig.server().addMessage(h.privateChat, h.rig.bob.id, QStringLiteral("ping"), true);
        QVERIFY(ChatListRig::waitUntil([&] { return h.rig.row(h.privateChat)->unreadCount == 3; }));
        h.settle();
        QCOMPARE(h.page->rail()->badgeText(), QStringLiteral("4"));
        QCOMPARE(h.rig.platform().sound->played.size(), 1);
        QCOMPARE(h.rig.platform().notifier->shown.size(), 1);
        QCOMPARE(h.rig.platform().notifier->shown.last().payload, h.privateChat);

        const QString fresh = h.rig.server().createPrivateChat(h.rig.alice.id, h.rig.carol.id);
        h.rig.pastThrottle();
        h.rig.server().addMessage(fresh, h.rig.carol.id, QStringLiteral("new here"), true);
        QVERIFY(ChatListRig::waitUntil([&] { return h.rig.row(fresh) != nullptr; }));
        h.settle();
        QTRY_COMPARE(static_cast<ChatPage *>(h.page->sidebarPage())->rowCount(), 3);
    }

    // Alice signs out from the me tab while the home is on screen; dave, who
    // has no chats, signs in next. His home shows none of alice's chats and
    // no unread badge, from its first frame on and after its loads.
    void nextAccountSeesNothingOfThePrevious() {
        Home h;
        QVERIFY(h.start());
        QTRY_COMPARE(h.page->rail()->badgeText(), QStringLiteral("3"));
        h.settle(); // the stored rows are written
        h.clickTab(kTabMe);
        auto auth = h.c().read(authServiceProvider);
        auto logout = auth->logout();
        // The home stays up, and its queued work runs, until the state changes.
        QVERIFY(ChatListRig::waitUntil([&] {
            h.settle();
            return logout.isReady();
        }));
        QCOMPARE(auth->state().status, AuthStatus::unauthenticated);
        h.page.reset(); // the router's sign-in page takes the home's place

        const testserver::TestUser dave = h.rig.server().createUser(QStringLiteral("dave"), QStringLiteral("secret123"));
        auto login = auth->login(dave.username, QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n"));
        QVERIFY(ChatListRig::waitUntil([&] { return login.isReady(); }));
        QCOMPARE(auth->state().status, AuthStatus::authenticated);
        const int loads = h.rig.requests(QStringLiteral("/chat/list"));
        h.open();
        auto chats = [&] { return static_cast<ChatPage *>(h.page->sidebarPage()); };
        QVERIFY(chats());
        QCOMPARE(chats()->rowCount(), 0);
        QCOMPARE(h.page->rail()->badgeText(), QString());
        QVERIFY(ChatListRig::waitUntil([&] {
            h.settle();
            return h.rig.requests(QStringLiteral("/chat/list")) > loads && h.rig.state().isInitialized;
        }));
        h.rig.sched->advance(3000); // the quiet refresh after the official contacts
        h.settle();
        QCOMPARE(chats()->rowCount(), 0);
        QCOMPARE(h.page->rail()->badgeText(), QString());
        QVERIFY(h.rig.server().subscriptions(dave.id).isEmpty());
    }
};

LIRUNE_TEST_MAIN(DesktopHomeTest)
#include "desktop_home_test.moc"
