/*
 * Runs the real tray, hotkey and window services against fake desktop parts and checks what
 * reaches those parts. The services are process-wide singletons, so init() resets them on top of a
 * new scheduler and platform, and cleanup() takes them down again. A test first sets how the fakes
 * behave, then starts a service, then sends events to the fake tray or presses keys on the fake
 * hot keys. The outcome is read back from the fake window's list of calls, the fake tray's menu,
 * the preferences and the captured log.
 */
#include "../ui/shown_texts.h"
#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/platform/platform_registry.h"
#include "core/services/desktop/hotkey_service.h"
#include "core/services/desktop/tray_service.h"
#include "core/services/desktop/window_service.h"
#include "core/services/storage/preferences.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QScopeGuard>
#include <QUuid>

using namespace lirune;
using platform::TrayEvent;
using test::FakePlatform;

// Qt Test calls init() and cleanup() around each test function, and again for each row of its data
// table, so a row does not see the window calls or preferences of the row before.
class TrayAndHotkeyServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _clock;
    // tray(), win() and keys() dereference this without a check, so they work only between init()
    // and cleanup().
    std::unique_ptr<FakePlatform> _platform;

    test::FakeTray &tray() { return *_platform->tray; }
    test::FakeWindowControl &win() { return *_platform->window; }
    test::FakeHotKeys &keys() { return *_platform->hotKeys; }
    // waitFor() blocks until the coroutine has finished, so a test can check the service on its
    // next line.
    void startTray() { QCoro::waitFor(TrayService::instance().initialize()); }
    void startHotkeys() { QCoro::waitFor(HotkeyService::instance().initialize()); }
    // Searches the service's current menu, so the id still fits after the menu was set again in
    // another language. An unknown key gives -1. An empty key would match the first separator, as
    // separators carry no key.
    int menuId(const QString &key) {
        for (const auto &item : TrayService::instance().menu())
            if (item.key == key) return item.id;
        return -1;
    }

private Q_SLOTS:
    // The fakes have to exist before the services are reset and started. The window service is
    // started here because tray clicks and menu entries act through it.
    void init() {
        _clock = std::make_unique<FakeScheduler>();
        _platform = std::make_unique<FakePlatform>();
        Preferences::instance().clear();
        WindowService::resetForTests();
        TrayService::resetForTests();
        HotkeyService::resetForTests();
        QCoro::waitFor(WindowService::instance().initialize());
        // The tests compare the whole call list, so whatever the window service called while
        // starting must not stay in it.
        win().calls.clear();
        test::clearLog();
    }
    // Takes things down in the reverse order of init(): the services go first, while the platform
    // and the scheduler they were started with still exist.
    void cleanup() {
        HotkeyService::resetForTests();
        TrayService::resetForTests();
        WindowService::resetForTests();
        _platform.reset();
        _clock.reset();
    }

    void trayIconToolTipAndMenu() {
        startTray();
        QVERIFY(TrayService::instance().isInitialized());
        QCOMPARE(tray().icon, QStringLiteral("bytes")); // the logo asset
        QCOMPARE(tray().toolTip, QStringLiteral("Lirune"));
        QStringList shape;
        for (const auto &item : tray().menu)
            shape << QStringLiteral("%1|%2|%3|%4").arg(item.key, item.kind, item.label).arg(item.disabled);
        // No language is set up in this test, and the labels are expected in Chinese.
        QCOMPARE(shape, (QStringList{"show|normal|打开Lirune|0", "|separator||1", "mute|normal|免打扰模式|0",
                                     "|separator||1", "about|normal|关于Lirune|0", "exit|normal|退出|0"}));
        // A set drops duplicates, so six ids for four actions and two separators means that no two
        // entries share one.
        QSet<int> ids;
        for (const auto &item : TrayService::instance().menu()) ids.insert(item.id);
        QCOMPARE(ids.size(), 6); // every entry got its own id
        QVERIFY(test::logContains(QStringLiteral("[Tray] Initialized")));
    }

    // The rows fail one stage later each time: no tray at all, logo refused but named icon found,
    // then both refused. Only the middle row still ends initialized. An empty expected icon also
    // matches a string that was never set, since Qt compares null and empty strings as equal.
    void trayFailures_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("refuseIconBytes");
        QTest::addColumn<bool>("knowsNamedIcon");
        QTest::addColumn<bool>("initialized");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no tray on this desktop") << false << false << true << false << ""
                                                 << "[Tray] Failed to initialize: no system tray is available on this desktop";
        QTest::newRow("logo refused: the application icon")
            << true << true << true << true << "AppIcon" << "[Tray] Icon not found at assets/logo.png, using fallback";
        QTest::newRow("fallback refused too") << true << true << false << false << ""
                                              << "[Tray] Failed to initialize: no icon named AppIcon";
    }
    void trayFailures() {
        QFETCH(bool, available);
        QFETCH(bool, refuseIconBytes);
        QFETCH(bool, knowsNamedIcon);
        QFETCH(bool, initialized);
        QFETCH(QString, icon);
        QFETCH(QString, logged);
        // The flags must be set before startTray(), because the tray and its icon are tried during
        // initialization.
        tray().available = available;
        tray().refuseIconBytes = refuseIconBytes;
        tray().knowsNamedIcon = knowsNamedIcon;
        startTray();
        QCOMPARE(TrayService::instance().isInitialized(), initialized);
        QCOMPARE(tray().icon, icon);
        // On a mismatch the whole captured log is printed, which shows the message that came
        // instead.
        QVERIFY2(test::logContains(logged), qPrintable(test::capturedLog().join(QLatin1Char('\n'))));
        if (!initialized) {
            QVERIFY(tray().menu.isEmpty()); // the steps after the failure were skipped
            tray().send(TrayEvent::iconMouseDown);
            QVERIFY(win().calls.isEmpty()); // nobody listens
        }
    }

    // A left click hides a shown window; the next shows it and gives it the focus.
    void leftClickTogglesTheWindow() {
        startTray();
        tray().send(TrayEvent::iconMouseDown);
        QVERIFY(!win().visible);
        QVERIFY(WindowService::instance().isHiddenToTray());
        tray().send(TrayEvent::iconMouseDown);
        QVERIFY(win().visible && win().focused);
        QVERIFY(!WindowService::instance().isHiddenToTray());
        // Comparing the full list also fixes the order, show before focus, and rules out further
        // calls.
        QCOMPARE(win().calls, (QStringList{"hide", "show", "focus"}));
    }

    // A window hidden by other means: the first click hides (the tray's flag
    // was not set), the second shows it.
    void windowHiddenElsewhereNeedsTwoClicks() {
        startTray();
        // Changing the fake directly goes past the window service, so its hidden-to-tray flag
        // stays unset and the next click still asks for a hide.
        win().visible = false;
        tray().send(TrayEvent::iconMouseDown);
        QCOMPARE(win().calls, (QStringList{"hide"}));
        tray().send(TrayEvent::iconMouseDown);
        QVERIFY(win().visible);
    }

    void otherIconEvents() {
        startTray();
        tray().send(TrayEvent::iconRightMouseDown);
        // The menu opens on the press of the right button. The count is still 1 at the end, so the
        // release does not open it a second time.
        QCOMPARE(tray().menuPopUps, 1);
        tray().send(TrayEvent::iconMouseUp);
        tray().send(TrayEvent::iconRightMouseUp);
        tray().send(TrayEvent::menuItemClick, 9999); // no such entry
        QVERIFY(win().calls.isEmpty());
        QCOMPARE(tray().menuPopUps, 1);
    }

    void menuEntries_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("saved");
        QTest::newRow("show") << "show" << QStringList{"show", "focus"} << false;
        QTest::newRow("about brings the window to the front only") << "about" << QStringList{"show", "focus"} << false;
        QTest::newRow("mute changes nothing") << "mute" << QStringList{} << false;
        QTest::newRow("exit saves and closes") << "exit" << QStringList{"close"} << true;
    }
    void menuEntries() {
        QFETCH(QString, key);
        QFETCH(QStringList, calls);
        QFETCH(bool, saved);
        startTray();
        // The window starts out hidden, as it would be when the tray menu is used to bring it
        // back. The hide call this causes is then cleared, so the list holds only what the menu
        // entry did.
        QCoro::waitFor(WindowService::instance().minimizeToTray());
        win().calls.clear();
        win().rect = QRect(150, 120, 1000, 700);
        tray().send(TrayEvent::menuItemClick, menuId(key));
        QCOMPARE(win().calls, calls);
        // init() emptied the preferences, so window_x has a value only if the click saved the
        // window's rectangle. For "exit" the saved width is the 1000 set above.
        QCOMPARE(Preferences::instance().getDouble(QStringLiteral("window_x")).has_value(), saved);
        if (saved) QCOMPARE(Preferences::instance().getDouble(QStringLiteral("window_width")), std::optional<double>(1000));
    }

    // The menu says the interface language: set up in it, or set again when
    // it changes while the icon is there; a click still finds its entry.
    void trayMenuSpeaksTheLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    void trayMenuSpeaksTheLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        using L = i18n::AppLanguage;
        // The language travels through the data table as an int and is turned back into the enum
        // here.
        const L shownIn(static_cast<L::Value>(language));
        AppContainer container;
        auto notifier = makeQObject<i18n::LanguageNotifier>();
        container.override(i18n::languageProvider, notifier);
        AppContainer::setCurrent(&container);
        // Runs on every way out, including a failed check that returns early. It is declared after
        // the container and the notifier, so it runs before they are destroyed: the language goes
        // back to Chinese first, then the container is no longer the current one.
        const auto restore = qScopeGuard([notifier] {
            QCoro::waitFor(notifier->setLanguage(L::zhCN));
            AppContainer::setCurrent(nullptr);
        });
        // A live row starts the tray in Chinese and switches afterwards, which tests the update of
        // an existing menu. Other rows have the language in place before the tray starts.
        QCoro::waitFor(notifier->setLanguage(live ? L(L::zhCN) : shownIn));
        startTray();
        if (live) QCoro::waitFor(notifier->setLanguage(shownIn));
        const i18n::AppLocalizations texts(shownIn);
        QStringList labels;
        for (const auto &item : tray().menu) labels << item.label;
        // The two empty strings are the separators, which stay unlabelled in any language.
        QCOMPARE(labels, (QStringList{texts.get(u"tray_show"), QString(), texts.get(u"tray_mute"), QString(),
                                      texts.get(u"tray_about"), texts.get(u"tray_exit")}));
        QVERIFY(test::textsForeignTo(labels, shownIn).isEmpty());
        win().calls.clear();
        // The id is looked up after the language change, so this also shows that the service and
        // its menu agree on the ids in use now.
        tray().send(TrayEvent::menuItemClick, menuId(QStringLiteral("exit")));
        QCOMPARE(win().calls, QStringList{QStringLiteral("close")});
    }

    void hotkeysRegisterInOrder() {
        startHotkeys();
        QCOMPARE(keys().unregisterAllCalls, 1);
        QList<int> order;
        QSet<QString> identifiers;
        for (const auto &h : keys().registered) {
            order << h.key;
            QCOMPARE(h.modifiers, int(Qt::ControlModifier));
            QCOMPARE(h.scope, platform::HotKeyScope::inApp);
            // Text that is not a UUID parses to a null one, which has no random version, so this
            // checks the format as well as the kind.
            QCOMPARE(QUuid::fromString(h.identifier).version(), QUuid::Random);
            identifiers.insert(h.identifier);
        }
        QCOMPARE(order, (QList<int>{Qt::Key_N, Qt::Key_K, Qt::Key_Comma, Qt::Key_Down, Qt::Key_Up, Qt::Key_W}));
        QCOMPARE(identifiers.size(), 6);
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Registered 6 hotkeys")));
        // The count staying at 1 shows that a second initialize() does not clear and register the
        // keys again.
        startHotkeys(); // once per process
        QCOMPARE(keys().unregisterAllCalls, 1);
    }

    void aRefusedHotkeyIsSkipped() {
        // With one of six combinations refused, the other five are still registered and the
        // service counts as initialized; the refused one is kept by name in failedNames().
        keys().refusedKeys = {Qt::Key_K};
        startHotkeys();
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Failed to register search: combination taken")));
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Registered 5 hotkeys")));
        QCOMPARE(HotkeyService::instance().failedNames(), QSet<QString>{QStringLiteral("search")});
        QVERIFY(HotkeyService::instance().isInitialized());
        QCOMPARE(keys().registered.size(), 5);
    }

    void withoutHotkeysEveryRegistrationFails() {
        // Replaces the fake hot keys that init() had put in place. It has to happen before
        // startHotkeys(), since the combinations are registered there.
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::HotKeys));
        startHotkeys();
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Failed to register new_chat: hot keys are not available")));
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Registered 0 hotkeys")));
        QCOMPARE(HotkeyService::instance().failedNames().size(), 6);
    }

    void pressesRunTheirCallback_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << "new_chat";
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << "search";
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << "settings";
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << "next_chat";
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << "prev_chat";
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << "close_chat";
    }
    // Without callbacks (no home shown) a press only logs; with them it runs
    // its own callback and no other.
    void pressesRunTheirCallback() {
        QFETCH(int, key);
        QFETCH(QString, name);
        startHotkeys();
        QVERIFY(keys().press(key, Qt::ControlModifier));
        QVERIFY(test::logContains(QStringLiteral("[Hotkey] Triggered: ") + name));

        HotkeyService &hk = HotkeyService::instance();
        QStringList ran;
        // Each callback adds its own name, so the comparison below fails if a wrong one runs, if
        // two run, or if one runs twice.
        hk.onNewChat = [&] { ran << QStringLiteral("new_chat"); };
        hk.onSearch = [&] { ran << QStringLiteral("search"); };
        hk.onSettings = [&] { ran << QStringLiteral("settings"); };
        hk.onNextChat = [&] { ran << QStringLiteral("next_chat"); };
        hk.onPrevChat = [&] { ran << QStringLiteral("prev_chat"); };
        hk.onCloseChat = [&] { ran << QStringLiteral("close_chat"); };
        QVERIFY(keys().press(key, Qt::ControlModifier));
        QCOMPARE(ran, QStringList{name});
        // The callbacks refer to the local list above, so they are emptied before it goes out of
        // scope; the service itself lives on until cleanup().
        hk.onNewChat = hk.onSearch = hk.onSettings = hk.onNextChat = hk.onPrevChat = hk.onCloseChat = nullptr;
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// below it.
LIRUNE_TEST_MAIN(TrayAndHotkeyServiceTest)
#include "tray_and_hotkey_service_test.moc"
