/*
 * Checks the table of Linux platform plugins and how the registry looks them up.
 * registerGeneratedPlugins fills a registry so that each plugin sits at the index equal to its
 * PluginKind value, and the tests rely on this when they index plugins() by kind. Lookup by
 * interface goes through get<T>(), which yields null when nothing is registered or the plugin is
 * unavailable. Window control needs the main window passed in at registration, while the other
 * plugins listed here as available do without it.
 */
#include "core/platform/platform_registry.h"
#include "core/platform/secure_store.h"
#include "core/platform/sound_player.h"
#include "core/platform/tray.h"
#include "core/platform/window_control.h"
#include "register_plugins.h"
#include "test_main.h"

using namespace lirune;
using platform::PluginKind;

class PlatformRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Position and kind must agree for all 31 entries, 0 to 30. A plugin added, removed or moved
    // in the table changes the count or shifts the later ones.
    void linuxPluginsRegisterInTableOrder() {
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        const auto &plugins = r.plugins();
        QCOMPARE(int(plugins.size()), 31);
        for (int i = 0; i <= 30; ++i) {
            QCOMPARE(int(plugins[size_t(i)]->kind()), i);
        }
    }

    // The kind is passed as a plain number because it doubles as the index into plugins().
    void availability_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("available");
        QTest::newRow("lifecycle") << int(PluginKind::AppLifecycle) << true;
        QTest::newRow("audio playback") << int(PluginKind::AudioPlayback) << true;
        QTest::newRow("connectivity") << int(PluginKind::Connectivity) << true;
        QTest::newRow("notifications") << int(PluginKind::Notifications) << true;
        QTest::newRow("keychain") << int(PluginKind::Keychain) << true;
        QTest::newRow("preferences (in App)") << int(PluginKind::Preferences) << true;
        QTest::newRow("rtc bridge (engine module)") << int(PluginKind::RtcBridge) << true;
        QTest::newRow("keep awake") << int(PluginKind::KeepAwake) << true;
        QTest::newRow("hot keys") << int(PluginKind::HotKeys) << true;
        QTest::newRow("tray") << int(PluginKind::Tray) << true;
        QTest::newRow("url launcher (files)") << int(PluginKind::UrlLauncher) << true;
        QTest::newRow("video playback") << int(PluginKind::VideoPlayback) << true;
        QTest::newRow("qr scanner (camera)") << int(PluginKind::QrScanner) << true;
        QTest::newRow("rtc wrapper (camera preview)") << int(PluginKind::RtcWrapper) << true;
        // The plugin is still registered and keeps its place in the table; it only reports itself
        // unavailable, since this registry was given no window.
        QTest::newRow("window control without a window") << int(PluginKind::WindowControl) << false;
    }
    void availability() {
        QFETCH(int, kind);
        QFETCH(bool, available);
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        QCOMPARE(r.plugins()[size_t(kind)]->isAvailable(), available);
    }

    // The main window is reached through window control once the shell hands it over.
    void windowControlOfTheMainWindow() {
        // Declared before the registry so that it is destroyed last: the window control plugin
        // works on it and does not own it.
        QWidget window;
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r, &window);
        QCOMPARE(int(r.plugins().size()), 31);
        auto *control = r.get<platform::WindowControl>();
        QVERIFY(control);
        // Applies size, minimum size and title but does not show the window; showing is a separate
        // call.
        control->prepare(platform::WindowOptions{QSize(900, 700), false, QSize(800, 600), QStringLiteral("Lirune")});
        QCOMPARE(window.size(), QSize(900, 700));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QCOMPARE(window.windowTitle(), QStringLiteral("Lirune"));
        QVERIFY(!control->isVisible());
    }

    // Showing brings a minimised window back.
    void showRestoresAMinimisedWindow() {
        QWidget window;
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r, &window);
        auto *control = r.get<platform::WindowControl>();
        window.showMinimized();
        QVERIFY(window.isMinimized());
        control->show();
        control->focus();
        // Being visible is not enough as proof, because Qt counts a minimised window as visible
        // too.
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    // A desktop without a tray (like this test's offscreen screen) refuses it
    // with a reason.
    void trayWithoutADesktopTray() {
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        auto *tray = r.get<platform::Tray>();
        QVERIFY(tray);
        // The lookup succeeds even without a tray, so an available plugin is no promise of a
        // working one; callers learn that from ensureReady.
        const auto ready = tray->ensureReady();
        QVERIFY(!ready.ok);
        QCOMPARE(ready.error, QStringLiteral("no system tray is available on this desktop"));
    }

    // The same lookup is null on an empty registry and works once the plugins are registered, so
    // callers must be ready for null.
    void lookupByInterface() {
        platform::PlatformRegistry r;
        QVERIFY(!r.get<platform::SecureStore>());
        linux_platform::registerGeneratedPlugins(r);
        QVERIFY(r.get<platform::SecureStore>());
        QVERIFY(r.get<platform::SoundPlayers>());
        QCOMPARE(r.get<platform::SecureStore>()->kind(), PluginKind::Keychain);
    }

    // A second plugin of the same kind takes over the first one's slot. If it were appended, the
    // count would be 32 and the plugin at the Keychain index would still be the old one.
    void laterRegistrationReplacesInPlace() {
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        r.registerPlugin(std::make_shared<platform::UnavailablePlugin>(PluginKind::Keychain));
        QCOMPARE(int(r.plugins().size()), 31);
        QCOMPARE(r.plugins()[size_t(PluginKind::Keychain)]->kind(), PluginKind::Keychain);
        QVERIFY(!r.get<platform::SecureStore>()); // unavailable now: lookups fail
    }
};

LIRUNE_TEST_MAIN(PlatformRegistryTest)
#include "platform_registry_test.moc"
