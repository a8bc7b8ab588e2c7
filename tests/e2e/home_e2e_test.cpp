// The desktop home of the real Lirune under Xvfb: its columns after sign-in,
// the Ctrl hot keys, and screenshots in both themes.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "lirune_process.h"
#include "server/test_server.h"
#include "stored_session.h"
#include "test_main.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <functional>

using namespace lirune;
using namespace lirune::test;

namespace {

QString executablePreferences() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

// A fresh preferences file of the executable holding only these choices.
void startFromChoices(const QString &theme) {
    QFile::remove(executablePreferences());
    Preferences prefs(executablePreferences());
    prefs.setString(QStringLiteral("theme_mode"), theme);
    prefs.setString(QStringLiteral("app_language"), QStringLiteral("zh_CN"));
    prefs.flush();
}

// The window's part of a screenshot, saved as the artifact `name`.
QImage windowShot(const QString &display, const QString &name, const QRect &window) {
    const QString file = saveScreenshot(display, name);
    if (file.isEmpty()) return {};
    QImage shot = QImage(file).copy(window);
    shot.save(file);
    return shot;
}

// Screenshots of the window until `ready` holds for one (10 s at most); the
// last one stays as the artifact.
QImage windowShotWhen(const QString &display, const QString &name, const QRect &window,
                      const std::function<bool(const QImage &)> &ready) {
    QImage shot;
    for (int i = 0; i < 40; ++i) {
        shot = windowShot(display, name, window);
        if (!shot.isNull() && ready(shot)) break;
        QTest::qWait(250);
    }
    return shot;
}

bool bluish(const QColor &c) { return c.blue() - c.red() > 20; }

// Where the home's parts are in a 1200 × 800 window.
constexpr int kRailX = 30, kFreeRailY = 400;  // rail, below the square tile
constexpr int kSidebarX = 200, kTopGapY = 14;  // inside the sidebar's top gap
constexpr int kDividerX = 68 + 320;           // the 1 px line
constexpr int kPanelLineX = 1200 - 360 - 1;   // the line before a 360 px panel
const QPoint kChatsTile(34, 40 + 40 + 4 + 3);  // top edge of the chats tile (avatar above)
const QPoint kContactsTile(34, 40 + 40 + 4 + 60 + 3);
const QPoint kFirstAvatar(68 + 14 + 27, 28 + 56 + 44 + 38); // centre of the first chat row's avatar (under the bar and the search field)

struct Colours {
    QRgb page, sidebar, divider, content;
};

} // namespace

class HomeE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

    // Focus on the window, then the hot key.
    void press(const QString &display, const WindowGeometry &window, const QString &keys) {
        xdotool(display, {"windowfocus", "--sync", window.id});
        xdotool(display, {"key", keys});
    }

    // The columns of a home that shows the chats tab with nothing open.
    void checkColumns(const QImage &shot, const Colours &c) {
        QCOMPARE(shot.size(), QSize(1200, 800));
        QCOMPARE(shot.pixel(kRailX, kFreeRailY), c.page);
        QCOMPARE(shot.pixel(kSidebarX, kTopGapY), c.sidebar);
        QCOMPARE(shot.pixel(kDividerX, kTopGapY), c.divider);
        QCOMPARE(shot.pixel(kDividerX - 1, kTopGapY), c.sidebar);
        QCOMPARE(shot.pixel(kDividerX + 1, kTopGapY), c.content);
        QCOMPARE(shot.pixel(kPanelLineX, kFreeRailY), c.content);
        QVERIFY(bluish(shot.pixelColor(kChatsTile)));     // the chats tab is selected
        QVERIFY(!bluish(shot.pixelColor(kContactsTile)));
    }

    // Ctrl+Down opens the first chat; Ctrl+K puts the search panel beside it
    // (the line before a 360 px panel shows only with a chat beside it).
    void checkChatAndPanel(const QString &display, const WindowGeometry &window, const QString &name, const Colours &c) {
        // The chat list's first row is on screen (its avatar).
        const QImage listed = windowShotWhen(display, name, window.rect,
                                             [&](const QImage &i) { return i.pixel(kFirstAvatar) != c.sidebar; });
        QVERIFY(listed.pixel(kFirstAvatar) != c.sidebar);
        press(display, window, QStringLiteral("ctrl+Down"));
        press(display, window, QStringLiteral("ctrl+k"));
        const QImage shot = windowShotWhen(display, name, window.rect,
                                           [&](const QImage &i) { return i.pixel(kPanelLineX, kFreeRailY) == c.divider; });
        QCOMPARE(shot.pixel(kPanelLineX, kFreeRailY), c.divider);
        QVERIFY(shot.pixel(kPanelLineX - 1, kFreeRailY) != c.divider);
        QVERIFY(shot.pixel(kPanelLineX + 1, kFreeRailY) != c.divider);
        QVERIFY(bluish(shot.pixelColor(kChatsTile)));
    }

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(!_users.isEmpty());
        QVERIFY(pointAppAt(_server));
    }
    void cleanupTestCase() {
        QFile::remove(ConfigFile::defaultPath());
        QFile::remove(executablePreferences());
    }

    // A seeded user signs in through the window (light theme): the home's
    // columns, then the chat with the search panel beside it, then Ctrl+N.
    void signedInHomeInTheLightTheme() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser user = _users.first();
        startFromChoices(QStringLiteral("light"));
        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000), qPrintable(app.output()));
        // No tray on a bare X server: the application goes on without one.
        QVERIFY2(app.waitForOutput(QStringLiteral("[Tray] Failed to initialize: no system tray is available"), 20000),
                 qPrintable(app.output()));
        QVERIFY2(app.waitForOutput(QStringLiteral("[Hotkey] Registered 6 hotkeys"), 20000), qPrintable(app.output()));
        const WindowGeometry window = findLiruneWindow(display);
        QVERIFY2(!window.id.isEmpty(), "no Lirune window");
        QCOMPARE(window.rect.size(), QSize(1200, 800)); // first start
        // Ctrl+N on the sign-in page only logs.
        press(display, window, QStringLiteral("ctrl+n"));
        QVERIFY(app.waitForOutput(QStringLiteral("[Hotkey] Triggered: new_chat"), 10000));

        xdotool(display, {"mousemove", "--window", window.id, "200", "200"});
        xdotool(display, {"windowfocus", "--sync", window.id});
        QTest::qWait(300);
        xdotool(display, {"type", "--delay", "30", user.username});
        xdotool(display, {"key", "Tab"});
        xdotool(display, {"type", "--delay", "30", user.password});
        xdotool(display, {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
        xdotool(display, {"key", "--delay", "80", "shift+Tab", "shift+Tab", "space"});
        QVERIFY2(app.waitForOutput(QStringLiteral("[Auth] Login success!"), 20000), qPrintable(app.output()));
        QVERIFY(_server.waitForSockets(user.id, 1, 20000));
        QVERIFY(_server.waitForRequests(QStringLiteral("/chat/list"), 1, 20000));
        QTest::qWait(300); // the transition to the home has ended

        const Colours light{0xFFF2F2F2, 0xFFF7F7F7, 0xFFE0E0E0, 0xFFFAFAFA};
        checkColumns(windowShotWhen(display, QStringLiteral("home_light_empty"), window.rect,
                                    [&](const QImage &i) { return i.pixel(kDividerX, kTopGapY) == light.divider; }),
                     light);
        checkChatAndPanel(display, window, QStringLiteral("home_light_chat_panel"), light);

        // Ctrl+N: the contacts tab, the chat closed, the user search over the whole pane.
        press(display, window, QStringLiteral("ctrl+n"));
        const QImage shot = windowShotWhen(display, QStringLiteral("home_light_new_chat"), window.rect,
                                           [](const QImage &i) { return bluish(i.pixelColor(kContactsTile)); });
        QVERIFY(bluish(shot.pixelColor(kContactsTile)));
        QVERIFY(!bluish(shot.pixelColor(kChatsTile)));
        QVERIFY(shot.pixel(kPanelLineX, kFreeRailY) != light.divider);
        QVERIFY(shot.pixel(kDividerX + 1, kTopGapY) != light.content); // a page, not the empty state
        app.stop();
    }

    // A stored session in the dark theme.
    void storedSessionHomeInTheDarkTheme() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser user = _users.first();
        startFromChoices(QStringLiteral("dark"));
        StoredSession session;
        if (!session.storeToken(_server.issueToken(user.id))) QSKIP("no unlocked keyring on the session bus");
        QVERIFY(session.storeUser(user.uuid));

        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(app.output()));
        QVERIFY2(app.waitForOutput(QStringLiteral("[Hotkey] Registered 6 hotkeys"), 20000), qPrintable(app.output()));
        QVERIFY(_server.waitForRequests(QStringLiteral("/chat/list"), 1, 20000));
        const WindowGeometry window = findLiruneWindow(display);
        QVERIFY2(!window.id.isEmpty(), "no Lirune window");
        const Colours dark{0xFF000000, 0xFF0D0D0D, 0xFF2A2A2A, 0xFF000000};
        checkColumns(windowShotWhen(display, QStringLiteral("home_dark_empty"), window.rect,
                                    [&](const QImage &i) { return i.pixel(kDividerX, kTopGapY) == dark.divider; }),
                     dark);
        checkChatAndPanel(display, window, QStringLiteral("home_dark_chat_panel"), dark);
        app.stop();
    }
};

LIRUNE_TEST_MAIN(HomeE2eTest)
#include "home_e2e_test.moc"
