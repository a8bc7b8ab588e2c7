#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "lirune_process.h"
#include "server/test_server.h"
#include "stored_session.h"
#include "test_main.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

using namespace lirune;
using namespace lirune::test;

namespace {

// Whether the sign-in layout's blue branding side is on screen.
bool brandingShown(const QString &screenshot, const QRect &window) {
    const QImage image(screenshot);
    if (image.isNull() || window.isEmpty()) return false;
    const QColor c = image.pixelColor(window.x() + window.width() / 4, window.y() + window.height() * 9 / 10);
    return c.blue() > 200 && c.red() < 140 && c.green() > 120;
}

// The choices in the preferences file of the executable (this process's own
// preferences live elsewhere).
void writeChoices(const QString &theme, const QString &language) {
    Preferences prefs(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/preferences.json"));
    prefs.setString(QStringLiteral("theme_mode"), theme);
    prefs.setString(QStringLiteral("app_language"), language);
    prefs.flush();
}

} // namespace

class SignInE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        QVERIFY(pointAppAt(_server));
    }
    void cleanupTestCase() { QFile::remove(ConfigFile::defaultPath()); }

    // The sign-in page as a newcomer first sees it, in both themes and the
    // three languages (the screenshots go to the test artifacts).
    void signInPageScreenshots_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::newRow("light zh_CN") << "light" << "zh_CN";
        QTest::newRow("dark zh_CN") << "dark" << "zh_CN";
        QTest::newRow("light zh_TW") << "light" << "zh_TW";
        QTest::newRow("light en") << "light" << "en";
        QTest::newRow("dark en") << "dark" << "en";
    }
    void signInPageScreenshots() {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        const QString display = LiruneProcess::e2eDisplay();
        writeChoices(theme, language);
        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000), qPrintable(app.output()));
        QTest::qWait(1300); // the splash fade and the branding entrance have ended
        const WindowGeometry window = findLiruneWindow(display);
        const QString shot = saveScreenshot(display, QStringLiteral("sign_in_%1_%2").arg(theme, language));
        QVERIFY(!shot.isEmpty());
        QVERIFY(brandingShown(shot, window.rect));
        app.stop();
    }

    // A seeded user of the run command types name and password into the
    // real window, ticks the agreement and presses the button: signed in,
    // and the sign-in page gives way to the home.
    void seededUserSignsInThroughTheWindow() {
        const QString display = LiruneProcess::e2eDisplay();
        const QList<testserver::TestUser> users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(!users.isEmpty());
        const testserver::TestUser user = users.first();
        writeChoices(QStringLiteral("light"), QStringLiteral("zh_CN"));
        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000), qPrintable(app.output()));
        QTest::qWait(1000);
        const WindowGeometry window = findLiruneWindow(display);
        QVERIFY2(!window.id.isEmpty(), "no Lirune window");
        // The pointer over the window and the keyboard focus on it; the
        // user-name field has the focus when the page opens.
        xdotool(display, {"mousemove", "--window", window.id, "200", "200"});
        xdotool(display, {"windowfocus", "--sync", window.id});
        QTest::qWait(300);
        xdotool(display, {"type", "--delay", "30", user.username});
        xdotool(display, {"key", "Tab"});
        xdotool(display, {"type", "--delay", "30", user.password});
        // Tab order: password → login button → register link → agreement.
        xdotool(display, {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
        xdotool(display, {"key", "--delay", "80", "shift+Tab", "shift+Tab", "space"});
        QVERIFY2(app.waitForOutput(QStringLiteral("[Auth] Login success!"), 20000), qPrintable(app.output()));
        QVERIFY(_server.waitForSockets(user.id, 1, 20000)); // signed in: the WebSocket of this session is up
        const auto sent = _server.lastRequest(QStringLiteral("/auth/login"));
        QVERIFY(sent);
        QVERIFY(sent->body.contains(user.username.toUtf8()));
        QTest::qWait(800); // the transition to the home has ended
        const QString shot = saveScreenshot(display, QStringLiteral("sign_in_done_home"));
        QVERIFY(!shot.isEmpty());
        QVERIFY2(!brandingShown(shot, window.rect), "the sign-in page is still on screen");
        QVERIFY(!app.output().contains(user.password)); // never logged
        app.stop();
    }
};

LIRUNE_TEST_MAIN(SignInE2eTest)
#include "sign_in_e2e_test.moc"
