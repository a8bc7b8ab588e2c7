/*
 * Drives WindowService through start-up, moving, closing, tray and sidebar use against a fake
 * platform and a fake clock, and checks what reaches the window and what lands in Preferences. A
 * test usually seeds Preferences or sets up the fake window, calls start(), acts on the window,
 * then reads back the recorded calls, the stored keys or the captured log. Preferences, the log
 * and the service are shared by the whole process, so init() resets them before each test. Delayed
 * saves happen only when a test advances the clock.
 */
#include "app_main.h"
#include "core/platform/platform_registry.h"
#include "core/services/desktop/window_service.h"
#include "core/services/storage/preferences.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "test_main.h"

using namespace lirune;
using test::FakePlatform;

namespace {

// Stored geometry: absent fields are not written.
struct Stored {
    // Rows fill these by position, so the order matters: Stored{1000, 700, 100, 50, false} is
    // width, height, x, y, maximized.
    std::optional<double> width, height, x, y;
    std::optional<bool> maximized;
};

// Must run before start() for the values to take part in the restore.
void store(const Stored &s) {
    Preferences &p = Preferences::instance();
    if (s.width) p.setDouble(QStringLiteral("window_width"), *s.width);
    if (s.height) p.setDouble(QStringLiteral("window_height"), *s.height);
    if (s.x) p.setDouble(QStringLiteral("window_x"), *s.x);
    if (s.y) p.setDouble(QStringLiteral("window_y"), *s.y);
    if (s.maximized) p.setBool(QStringLiteral("window_maximized"), *s.maximized);
}

// An empty result means the key is absent, which lets tests tell "never saved" from a saved 0.
std::optional<double> storedDouble(const char *key) { return Preferences::instance().getDouble(QLatin1String(key)); }

// Counts by message text, so rewording that log line breaks the tests that use it. The count
// covers one test because init() clears the log.
int savesLogged() { return int(test::capturedLog().filter(QStringLiteral("[Window] State saved successfully")).size()); }

} // namespace

// Lets the data table carry a Stored through addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Stored)

class WindowServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<FakePlatform> _platform;

    // Valid only between init() and cleanup(), while _platform is set.
    test::FakeWindowControl &win() { return *_platform->window; }
    WindowService &service() { return WindowService::instance(); }
    // Blocks until the coroutine has finished, so assertions can follow directly.
    void start() { QCoro::waitFor(service().initialize()); }

private Q_SLOTS:
    void init() {
        _clock = std::make_unique<FakeScheduler>();
        _platform = std::make_unique<FakePlatform>();
        Preferences::instance().clear();
        WindowService::resetForTests();
        test::clearLog();
    }
    // Takes things down in reverse: the service is reset while the fake platform and clock still
    // exist.
    void cleanup() {
        WindowService::resetForTests();
        _platform.reset();
        _clock.reset();
    }

    void restoresTheStoredGeometry_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("placeable");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QStringList>("calls");
        const QList<QRect> one{QRect(0, 0, 1920, 1080)};
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        const QStringList shown{"prepare", "show", "focus"};
        const QStringList placed{"prepare", "setPosition", "show", "focus"};
        QTest::newRow("first start") << Stored{} << one << true << QSize(1200, 800) << true << shown;
        // An x without a y is not a position, so the window is centred and setPosition is not
        // called.
        QTest::newRow("only x stored") << Stored{1000, 700, 100, {}, {}} << one << true << QSize(1000, 700) << true
                                       << shown;
        QTest::newRow("place on a screen") << Stored{1000, 700, 100, 50, false} << one << true << QSize(1000, 700)
                                           << false << placed;
        // x = 2500 lies right of the only screen, which is 1920 wide. The stored size is still
        // used, but the window is centred.
        QTest::newRow("place on a screen that is gone")
            << Stored{1000, 700, 2500, 100, false} << one << true << QSize(1000, 700) << true << shown;
        // The same geometry as the row before, now accepted because the second screen spans x from
        // 1920 to 3839.
        QTest::newRow("place on the second screen")
            << Stored{1000, 700, 2500, 100, false} << two << true << QSize(1000, 700) << false << placed;
        // The top left corner is off screen, but -900 + 1000 and -600 + 700 leave a 100 x 100
        // corner visible, which is enough to keep the place.
        QTest::newRow("frame reaching into a screen")
            << Stored{1000, 700, -900, -600, false} << one << true << QSize(1000, 700) << false << placed;
        // The position is set before maximising, and both come before the window is shown.
        QTest::newRow("maximised last time")
            << Stored{1000, 700, 100, 50, true} << one << true << QSize(1000, 700) << false
            << QStringList{"prepare", "setPosition", "maximize", "show", "focus"};
        QTest::newRow("window system without placement")
            << Stored{1000, 700, 100, 50, false} << one << false << QSize(1000, 700) << true << shown;
    }
    void restoresTheStoredGeometry() {
        QFETCH(Stored, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, placeable);
        QFETCH(QSize, size);
        QFETCH(bool, centred);
        QFETCH(QStringList, calls);
        store(stored);
        win().screens = screens;
        win().placeable = placeable;
        start();
        QCOMPARE(win().calls, calls);
        QVERIFY(win().prepared);
        QCOMPARE(win().prepared->size, size);
        QCOMPARE(win().prepared->center, centred);
        QCOMPARE(win().prepared->minimumSize, QSize(800, 600));
        QCOMPARE(win().prepared->title, QStringLiteral("Lirune"));
        // Dereferences x and y, so a row that expects no centring must store both.
        if (!centred) QCOMPARE(win().rect.topLeft(), QPoint(qRound(*stored.x), qRound(*stored.y)));
        QVERIFY(win().visible && win().focused);
        QVERIFY(test::logContains(QStringLiteral("[Window] Initialized with size: %1x%2").arg(size.width()).arg(size.height())));
    }

    void initializesOnce() {
        start();
        start();
        QCOMPARE(win().calls.count(QStringLiteral("prepare")), 1);
    }

    // The start-up's window step reports the failure (the start then stops).
    void withoutAWindowTheStartFails() {
        // Done after init() has built the fake platform, and start() is not called, so the
        // start-up step is the first to ask for a window.
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::WindowControl));
        const StartupStepResult r = QCoro::waitFor(defaultStartupSteps().initWindow());
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("window control is not available"));
        QVERIFY(!service().isInitialized());
    }

    // Moves and resizes save once, 500 ms after the last of them.
    void movingSavesOnceAfterItEnds() {
        start();
        win().move(QPoint(10, 10));
        _clock->advance(200);
        win().resize(QSize(900, 650));
        _clock->advance(200);
        win().move(QPoint(30, 40));
        // The events fall at 0, 200 and 400 ms, so this reaches 899 ms with nothing saved, and one
        // more millisecond triggers the save. A delay counted from the first event would already
        // have saved at 500 ms.
        _clock->advance(499);
        QCOMPARE(savesLogged(), 0);
        QVERIFY(!storedDouble("window_x"));
        _clock->advance(1);
        QCOMPARE(savesLogged(), 1);
        QCOMPARE(storedDouble("window_x"), std::optional<double>(30));
        QCOMPARE(storedDouble("window_y"), std::optional<double>(40));
        QCOMPARE(storedDouble("window_width"), std::optional<double>(900));
        QCOMPARE(storedDouble("window_height"), std::optional<double>(650));
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("window_maximized")), std::optional<bool>(false));
        // A long idle stretch shows that the save does not repeat.
        _clock->advance(5000);
        QCOMPARE(savesLogged(), 1);
    }

    // Closing while maximised keeps the last unmaximised geometry.
    void closingWhileMaximisedKeepsTheGeometry() {
        store(Stored{1000, 700, 100, 50, false});
        start();
        win().maximized = true;
        // Saving the current rectangle would store 1920 x 1080 at 0, 0; the checks below expect
        // the restored 1000 x 700 at 100, 50 instead.
        win().rect = QRect(0, 0, 1920, 1080);
        win().closeByUser();
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("window_maximized")), std::optional<bool>(true));
        QCOMPARE(storedDouble("window_width"), std::optional<double>(1000));
        QCOMPARE(storedDouble("window_height"), std::optional<double>(700));
        QCOMPARE(storedDouble("window_x"), std::optional<double>(100));
        QCOMPARE(storedDouble("window_y"), std::optional<double>(50));
    }

    // Closing from the application saves first, then the window closes.
    void closeSavesAndCloses() {
        start();
        // Set directly, without move() or resize(), and the clock is never advanced, so the stored
        // values must come from close() itself.
        win().rect = QRect(200, 100, 1000, 720);
        QCoro::waitFor(service().close());
        QVERIFY(win().closed);
        QVERIFY(win().calls.endsWith(QStringLiteral("close")));
        QCOMPARE(storedDouble("window_width"), std::optional<double>(1000));
        QCOMPARE(storedDouble("window_x"), std::optional<double>(200));
    }

    // Where positions cannot be read, none is stored.
    void noPositionSavedWithoutPlacement() {
        win().placeable = false;
        start();
        win().resize(QSize(1100, 750));
        // Uses the service's own constant, unlike the test above that pins 500 ms in numbers.
        _clock->advance(WindowService::kSaveDelayMs);
        QCOMPARE(storedDouble("window_width"), std::optional<double>(1100));
        QVERIFY(!storedDouble("window_x") && !storedDouble("window_y"));
    }

    void trayHideAndShow() {
        start();
        QVERIFY(!service().isHiddenToTray());
        QCoro::waitFor(service().minimizeToTray());
        QVERIFY(service().isHiddenToTray());
        QVERIFY(!win().visible);
        QCoro::waitFor(service().restoreFromTray());
        QVERIFY(!service().isHiddenToTray());
        QVERIFY(win().visible && win().focused);
    }

    void sidebarWidth() {
        // With Preferences cleared the width falls back to 320. No start() is needed for the
        // sidebar calls.
        QCOMPARE(QCoro::waitFor(service().getSidebarWidth()), 320.0);
        // The half pixel shows that the width is kept as a double and not rounded.
        QCoro::waitFor(service().saveSidebarWidth(377.5));
        QCOMPARE(QCoro::waitFor(service().getSidebarWidth()), 377.5);
        QCOMPARE(storedDouble("sidebar_width"), std::optional<double>(377.5));
    }
};

LIRUNE_TEST_MAIN(WindowServiceTest)
#include "window_service_test.moc"
