/*
 * Checks the desktop home's selection state: the tab, the open chat with its info, and the request
 * for the side panel. Each test of that state builds its own Selection, which holds a fresh
 * container, then drives it through the desktop:: functions and reads the providers back. The
 * functions that open, close and switch touch several providers at once, so the tests pin down
 * which ones each action clears, which it keeps, and the order in which they are written. The
 * neighbour search, the panel view keys and the type names are plain functions, tested without a
 * container.
 */
#include "core/di/app_container.h"
#include "fake_scheduler.h"
#include "features/chat/providers/chat_list_state.h"
#include "features/home/providers/chat_neighbours.h"
#include "shared/desktop/desktop_selection.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Only the id decides the expected results below; the name is derived from it so that a row is
// never blank.
ChatItem row(const QString &id, bool pinned = false) {
    ChatItem r;
    r.id = id;
    r.name = QStringLiteral("name ") + id;
    r.isPinned = pinned;
    return r;
}

// Pinned p1, then regular r1, r2.
ChatListState threeRows() {
    // The regular rows are stored apart from the pinned ones, so walking the list means crossing
    // from one to the other: p1, r1, r2.
    ChatListState s;
    s.pinnedChats = {row(QStringLiteral("p1"), true)};
    s.regularChats = {row(QStringLiteral("r1")), row(QStringLiteral("r2"))};
    return s;
}

// Fields other than type and id keep their defaults, so two panels built from the same arguments
// compare equal. listenersHearChangesOnly relies on that.
DesktopProfileInfo panel(DesktopPanelType type, const QString &id) {
    DesktopProfileInfo p;
    p.type = type;
    p.id = id;
    return p;
}

// Every provider of the selection, read the way the home reads them.
struct Selection {
    // Declared before the container, so it is constructed first and destroyed last.
    FakeScheduler clock;
    AppContainer c;
    int tab() { return c.read(desktopNavIndexProvider)->value(); }
    std::optional<QString> chatId() { return c.read(selectedChatIdProvider)->value(); }
    std::optional<SelectedChatInfo> info() { return c.read(selectedChatInfoProvider)->value(); }
    DesktopProfileInfo request() { return c.read(desktopProfileProvider)->value(); }
    // Brings every part of the selection away from empty, so that a later check for "cleared"
    // proves something. The tab is written straight to its provider and before the chat: going
    // through switchTab would mix its clearing into the setup.
    void openChatAndPanel(int tab) {
        c.read(desktopNavIndexProvider)->set(tab);
        desktop::openChat(c, SelectedChatInfo{QStringLiteral("c7"), QStringLiteral("Seven"), std::nullopt, ChatType::group});
        desktop::openPanel(c, panel(DesktopPanelType::search, QStringLiteral("search")));
    }
};

} // namespace

// Data-driven tests come in pairs: the function ending in _data fills the rows, and Qt Test runs
// its partner once for each row.
class DesktopSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsEmptyOnTheChatsTab() {
        Selection s;
        // The tab constant is cast to int so that both sides of QCOMPARE have the same type as the
        // provider's value.
        QCOMPARE(s.tab(), int(kTabChats));
        QVERIFY(!s.chatId() && !s.info());
        QCOMPARE(s.request(), DesktopProfileInfo{});
        QCOMPARE(s.request().id, QString());
    }

    void neighbourChat_data() {
        QTest::addColumn<int>("step");
        // An empty optional stands for "nothing selected", which is a different case from an id
        // that is no longer in the list.
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("expected");
        // Without a selection the step alone picks the end to start from: +1 enters at the top, -1
        // at the bottom.
        QTest::newRow("next, nothing selected: first (pinned) row") << 1 << std::optional<QString>() << "p1";
        QTest::newRow("previous, nothing selected: last row") << -1 << std::optional<QString>() << "r2";
        QTest::newRow("next from pinned into regular") << 1 << std::optional<QString>("p1") << "r1";
        // The list is a ring across both groups. From r2, the third of three rows, +1 comes back
        // to p1, and from p1, -1 goes to r2.
        QTest::newRow("next on the last row wraps to the first") << 1 << std::optional<QString>("r2") << "p1";
        QTest::newRow("previous on the first row wraps to the last") << -1 << std::optional<QString>("p1") << "r2";
        QTest::newRow("previous from regular into pinned") << -1 << std::optional<QString>("r1") << "p1";
        // An id that is not found behaves like no selection, so the keys still work after the
        // selected chat has left the list.
        QTest::newRow("next, selection not in the list: first row") << 1 << std::optional<QString>("gone") << "p1";
        QTest::newRow("previous, selection not in the list: last row") << -1 << std::optional<QString>("gone") << "r2";
    }
    void neighbourChat() {
        QFETCH(int, step);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, expected);
        const auto chosen = desktop::neighbourChat(threeRows(), selected, step);
        // QVERIFY leaves the test on failure, so the dereference on the next line is reached only
        // with a row in hand.
        QVERIFY(chosen);
        QCOMPARE(chosen->id, expected);
    }

    void neighbourChatOfAnEmptyOrSingleList() {
        // With no rows there is nothing to return, whether or not something is selected; callers
        // must expect an empty optional.
        QVERIFY(!desktop::neighbourChat(ChatListState{}, std::nullopt, 1));
        QVERIFY(!desktop::neighbourChat(ChatListState{}, QStringLiteral("x"), -1));
        ChatListState one;
        one.regularChats = {row(QStringLiteral("only"))};
        // In a list of one, the wrap in either direction lands on the selected row itself.
        QCOMPARE(desktop::neighbourChat(one, QStringLiteral("only"), 1)->id, QStringLiteral("only"));
        QCOMPARE(desktop::neighbourChat(one, QStringLiteral("only"), -1)->id, QStringLiteral("only"));
    }

    // An empty chat list: next and previous change nothing.
    void nextAndPreviousWithAnEmptyListChangeNothing() {
        Selection s;
        s.openChatAndPanel(kTabChats);
        // Starts from no open chat, so a row wrongly picked by either call below would show up as
        // an id or an info.
        desktop::closeChat(s.c);
        desktop::selectNextChat(s.c);
        desktop::selectPreviousChat(s.c);
        QVERIFY(!s.chatId() && !s.info());
    }

    void tabChange_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // True when the switch must empty the chat id and the panel.
        QTest::addColumn<bool>("clears");
        QTest::newRow("chats to contacts") << int(kTabChats) << int(kTabContacts) << true;
        QTest::newRow("contacts to square") << int(kTabContacts) << int(kTabSquare) << true;
        QTest::newRow("me to chats") << int(kTabMe) << int(kTabChats) << true;
        // Equal "from" and "to" are the only rows that keep the selection, tried on two tabs so
        // the rule is not tied to the chats tab.
        QTest::newRow("the same tab again") << int(kTabChats) << int(kTabChats) << false;
        QTest::newRow("the same square tab again") << int(kTabSquare) << int(kTabSquare) << false;
    }
    // Another tab closes the chat and the panel (the chat info stays); the
    // selected tab clicked again clears nothing.
    void tabChange() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, clears);
        Selection s;
        s.openChatAndPanel(from);
        desktop::switchTab(s.c, to);
        QCOMPARE(s.tab(), to);
        // One comparison covers both outcomes: a row that clears needs an empty id, a row that
        // does not needs the id still there.
        QCOMPARE(!s.chatId(), clears);
        QCOMPARE(s.request().type == DesktopPanelType::none, clears);
        QVERIFY(s.info()); // kept in both cases
        // The info must be the one written by openChatAndPanel, not merely some value.
        QCOMPARE(s.info()->chatId, QStringLiteral("c7"));
    }

    // Readers are told once per real change; an equal value tells nobody.
    void listenersHearChangesOnly() {
        Selection s;
        int told = 0;
        // The counter is compared right after each call with no event loop in between, so
        // listeners have to be told before openPanel or closePanel returns.
        auto sub = s.c.read(desktopProfileProvider)->onChanged([&] { ++told; });
        desktop::openPanel(s.c, panel(DesktopPanelType::user, QStringLiteral("7")));
        // Builds a second, separate object with equal fields: the test for change goes by value,
        // so the count stays at 1.
        desktop::openPanel(s.c, panel(DesktopPanelType::user, QStringLiteral("7")));
        QCOMPARE(told, 1);
        // The same type with another id is a real change, which takes the count to 2.
        desktop::openPanel(s.c, panel(DesktopPanelType::user, QStringLiteral("8")));
        QCOMPARE(told, 2);
        desktop::closePanel(s.c);
        // The first close moves the panel from user 8 to none and makes the count 3; the second
        // finds it closed already and adds nothing.
        desktop::closePanel(s.c);
        QCOMPARE(told, 3);
    }

    void openChatWritesInfoBeforeId() {
        Selection s;
        QStringList order;
        // Filled from inside the id listener, so it keeps what a reader saw at that moment rather
        // than the final state. Writing the id first would leave it empty here.
        std::optional<SelectedChatInfo> infoWhenIdChanged;
        auto a = s.c.read(selectedChatInfoProvider)->onChanged([&] { order << QStringLiteral("info"); });
        auto b = s.c.read(selectedChatIdProvider)->onChanged([&] {
            order << QStringLiteral("id");
            infoWhenIdChanged = s.info();
        });
        // All four fields are set, so the comparison below also notices one that was lost on the
        // way.
        const SelectedChatInfo info{QStringLiteral("c1"), QStringLiteral("One"), QStringLiteral("https://a/b.png"),
                                    ChatType::channel};
        desktop::openChat(s.c, info);
        // Each provider must report exactly once; a second write that counted as a change would
        // lengthen the list.
        QCOMPARE(order, (QStringList{"info", "id"}));
        QCOMPARE(infoWhenIdChanged, std::optional<SelectedChatInfo>(info)); // a reader of the id finds the info ready
        QCOMPARE(s.chatId(), std::optional<QString>(QStringLiteral("c1")));
    }

    void closeChatClearsChatInfoAndPanelButNotTheTab() {
        Selection s;
        // Uses a tab other than the starting one, since a close that wrongly reset the tab would
        // go unnoticed on kTabChats.
        s.openChatAndPanel(kTabContacts);
        desktop::closeChat(s.c);
        // Unlike switchTab, which keeps the info, closing the chat drops it together with the id.
        QVERIFY(!s.chatId() && !s.info());
        QCOMPARE(s.request().type, DesktopPanelType::none);
        QCOMPARE(s.tab(), int(kTabContacts));
    }

    void resetReturnsToTheStart() {
        Selection s;
        // The tab, the chat and the panel all differ from their starting values here, so each must
        // be put back by the reset.
        s.openChatAndPanel(kTabMe);
        desktop::resetSelection(s.c);
        QCOMPARE(s.tab(), int(kTabChats));
        QVERIFY(!s.chatId() && !s.info());
        QCOMPARE(s.request(), DesktopProfileInfo{});
    }

    void viewKeys_data() {
        // The type travels as an int because the last row needs a value outside the enum.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("none") << int(DesktopPanelType::none) << "" << "";
        // Kinds that show one particular entity carry its id in the key, so user 7 and user 8 get
        // different keys.
        QTest::newRow("user") << int(DesktopPanelType::user) << "7" << "user_profile_7";
        QTest::newRow("group") << int(DesktopPanelType::group) << "g1" << "group_profile_g1";
        QTest::newRow("channel") << int(DesktopPanelType::channel) << "c1" << "channel_profile_c1";
        // Kinds with a single view have a fixed key and ignore the id, which is why many rows
        // below can pass a plain "x".
        QTest::newRow("search") << int(DesktopPanelType::search) << "search" << "search_panel";
        QTest::newRow("search users") << int(DesktopPanelType::searchUsers) << "search_users" << "search_users_panel";
        QTest::newRow("moment detail") << int(DesktopPanelType::momentDetail) << "m9" << "moment_detail_m9";
        QTest::newRow("moment publish") << int(DesktopPanelType::momentPublish) << "publish" << "moment_publish";
        QTest::newRow("moment notifications") << int(DesktopPanelType::momentNotifications) << "notifications"
                                              << "moment_notifications";
        QTest::newRow("moment search") << int(DesktopPanelType::momentSearch) << "search" << "moment_search";
        QTest::newRow("settings profile") << int(DesktopPanelType::settingsProfile) << "profile" << "settings_profile";
        QTest::newRow("settings notification") << int(DesktopPanelType::settingsNotification)
                                               << "settingsNotification" << "settings_notification";
        QTest::newRow("settings privacy") << int(DesktopPanelType::settingsPrivacy) << "x" << "settings_privacy";
        QTest::newRow("settings data") << int(DesktopPanelType::settingsDataStorage) << "x" << "settings_data";
        QTest::newRow("settings chat") << int(DesktopPanelType::settingsChatSettings) << "x" << "settings_chat";
        QTest::newRow("settings devices") << int(DesktopPanelType::settingsDevices) << "x" << "settings_devices";
        QTest::newRow("settings stickers") << int(DesktopPanelType::settingsStickers) << "x" << "settings_stickers";
        QTest::newRow("settings faq") << int(DesktopPanelType::settingsFaq) << "x" << "settings_faq";
        QTest::newRow("settings about") << int(DesktopPanelType::settingsAbout) << "about" << "settings_about";
        QTest::newRow("settings wallet") << int(DesktopPanelType::settingsWallet) << "wallet" << "settings_wallet";
        QTest::newRow("settings qr code") << int(DesktopPanelType::settingsQrCode) << "qrcode" << "settings_qrcode";
        QTest::newRow("group edit") << int(DesktopPanelType::groupEdit) << "g2" << "group_edit_g2";
        QTest::newRow("channel edit") << int(DesktopPanelType::channelEdit) << "c2" << "channel_edit_c2";
        // A number past the last kind yields an empty key, the same as none, rather than a made-up
        // one.
        QTest::newRow("beyond the last kind") << kLastDesktopPanelType + 1 << "x" << "";
    }
    void viewKeys() {
        QFETCH(int, type);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(desktopPanelViewKey(panel(DesktopPanelType(type), id)), key);
    }

    void typeNames() {
        QCOMPARE(desktopPanelTypeName(DesktopPanelType::settingsNotification), QStringLiteral("settingsNotification"));
        QCOMPARE(desktopPanelTypeName(DesktopPanelType::none), QStringLiteral("none"));
        QCOMPARE(desktopPanelTypeName(DesktopPanelType::channelEdit), QStringLiteral("channelEdit"));
        // An unknown kind has an empty name, while none is a kind of its own and has a name.
        QCOMPARE(desktopPanelTypeName(DesktopPanelType(kLastDesktopPanelType + 1)), QString());
    }
};

LIRUNE_TEST_MAIN(DesktopSelectionTest)
#include "desktop_selection_test.moc"
