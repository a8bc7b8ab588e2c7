// Two accounts in one window of the real Lirune under Xvfb: anna signs out
// from the me tab, bert signs in, and no frame that bert sees holds anything
// of anna's chat list.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "lirune_process.h"
#include "screen_grab.h"
#include "server/domain.h"
#include "server/test_server.h"
#include "test_artifacts.h"
#include "stored_session.h"
#include "test_main.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

using namespace lirune;
using namespace lirune::test;

// Named: the test programs of a batch are compiled as one unit.
namespace account_switch {

QString executablePreferences() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

// The colour that only anna's chats wear: their avatars are plain magenta.
bool magenta(const QColor &c) {
    const int hue = c.hsvHue();
    return c.hsvSaturation() > 60 && hue >= 285 && hue <= 315;
}
bool saturated(const QColor &c) { return c.hsvSaturation() > 60 && c.value() > 60; }

// Where the home's parts are in a 1200 × 800 window (light theme).
constexpr QRgb kPage = 0xFFF2F2F2, kSidebar = 0xFFF7F7F7;
const QPoint kFreeRail(30, 400), kSidebarGap(200, 14);
const QPoint kBadge(49, 100);                         // inside the chats tile's unread pill, beside its icon
const QPoint kMeTile(34, 754), kMeTileEdge(12, 754);  // the me tile at the rail's foot: its centre, its left edge
// The chat list's avatar column (with the rows' unread badges), under its bar
// and search field; the empty list's picture lies right of it.
const QRect kRows(68 + 12, 28 + 56 + 44, 66, 600);

bool isHome(const QImage &frame) { return frame.pixel(kFreeRail) == kPage && frame.pixel(kSidebarGap) == kSidebar; }

// What of anna's list a frame shows; empty when nothing.
QString annasTraces(const QImage &frame) {
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2)
            if (magenta(frame.pixelColor(x, y))) return QStringLiteral("an avatar of hers at %1,%2").arg(x).arg(y);
    if (!isHome(frame)) return {};
    if (saturated(frame.pixelColor(kBadge))) return QStringLiteral("an unread badge");
    for (int y = kRows.top(); y <= kRows.bottom(); y += 2)
        for (int x = kRows.left(); x <= kRows.right(); x += 2)
            if (saturated(frame.pixelColor(x, y))) return QStringLiteral("a chat row at %1,%2").arg(x).arg(y);
    return {};
}

// A plain magenta picture in the backend's uploads; its media path.
QString magentaPicture(testserver::TestServer &server, const QString &name) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    const QString file =
        QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    image.save(QDir(server.uploadDir()).filePath(file));
    return QStringLiteral("/uploads/") + file;
}

} // namespace account_switch

class AccountSwitchE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        QVERIFY(pointAppAt(_server));
    }
    void cleanupTestCase() {
        QFile::remove(ConfigFile::defaultPath());
        QFile::remove(account_switch::executablePreferences());
    }

    // Anna has three chats with unread messages; bert has none. After anna's
    // sign-out and bert's sign-in in the same window, every frame from the
    // sign-in on (read from the X server as they come) shows none of anna's
    // chats and no unread badge.
    void nextAccountSeesNoneOfThePreviousChats() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser anna = _server.createUser(QStringLiteral("anna"), QStringLiteral("Anna-Pass-1"), QStringLiteral("Anna"));
        const testserver::TestUser bert = _server.createUser(QStringLiteral("bert"), QStringLiteral("Bert-Pass-1"), QStringLiteral("Bert"));
        const testserver::TestUser carl = _server.createUser(QStringLiteral("carl"), QStringLiteral("Carl-Pass-1"), QStringLiteral("Carl"));
        _server.store().user(carl.id)->avatar = account_switch::magentaPicture(_server, QStringLiteral("carl"));
        const QString direct = _server.createPrivateChat(anna.id, carl.id);
        _server.addMessage(direct, carl.id, QStringLiteral("see you at eight"));
        _server.addMessage(direct, carl.id, QStringLiteral("bring the book"));
        for (const QString &name : {QStringLiteral("Anna's book club"), QStringLiteral("Anna's family")}) {
            const QString group = _server.createGroup(carl.id, {anna.id}, name);
            _server.store().chat(group)->avatar = account_switch::magentaPicture(_server, name.right(4));
            _server.addMessage(group, carl.id, QStringLiteral("news for anna"));
        }

        QFile::remove(account_switch::executablePreferences());
        Preferences prefs(account_switch::executablePreferences());
        prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("light"));
        prefs.setString(QStringLiteral("app_language"), QStringLiteral("zh_CN"));
        prefs.flush();
        StoredSession session;
        const QString annasToken = _server.issueToken(anna.id);
        if (!session.storeToken(annasToken)) QSKIP("no unlocked keyring on the session bus");
        QVERIFY(session.storeUser(anna.uuid));

        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(app.output()));
        const WindowGeometry window = findLiruneWindow(display);
        QVERIFY2(!window.id.isEmpty(), "no Lirune window");
        QCOMPARE(window.rect.size(), QSize(1200, 800));
        ScreenGrabber screen(display);
        QVERIFY(screen.isConnected());

        // Anna's list with her avatars and the badge is on screen.
        QString traces;
        for (int i = 0; i < 100 && !traces.startsWith(QStringLiteral("an avatar")); ++i) {
            QTest::qWait(100);
            traces = account_switch::annasTraces(screen.grab(window.rect));
        }
        const QImage annas = screen.grab(window.rect);
        annas.save(artifactPath(QStringLiteral("account_switch_anna")));
        QVERIFY2(traces.startsWith(QStringLiteral("an avatar")), qPrintable(traces));
        QVERIFY(account_switch::saturated(annas.pixelColor(account_switch::kBadge)));

        // Anna is on the me tab when her session ends.
        xdotool(display, {"mousemove", "--window", window.id, QString::number(account_switch::kMeTile.x()),
                          QString::number(account_switch::kMeTile.y())});
        xdotool(display, {"click", "1"});
        bool onMeTab = false;
        for (int i = 0; i < 50 && !onMeTab; ++i) {
            QTest::qWait(100);
            const QColor tile = screen.grab(window.rect).pixelColor(account_switch::kMeTileEdge);
            onMeTab = tile.blue() - tile.red() > 20;
        }
        QVERIFY(onMeTab);
        _server.revokeToken(annasToken);
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] force_logout received, logging out"), 10000), qPrintable(app.output()));
        QVERIFY(testserver::TestServer::waitUntil([&] { return _server.socketCount(anna.id) == 0; }, 10000));
        QTest::qWait(1000); // the sign-in page has taken the window

        // Bert signs in through the window.
        xdotool(display, {"mousemove", "--window", window.id, "200", "200"});
        xdotool(display, {"windowfocus", "--sync", window.id});
        QTest::qWait(300);
        xdotool(display, {"key", "ctrl+a"});
        xdotool(display, {"type", "--delay", "30", bert.username});
        xdotool(display, {"key", "Tab", "ctrl+a"});
        xdotool(display, {"type", "--delay", "30", bert.password});
        // Tab order: password → login button → register link → agreement.
        xdotool(display, {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
        const int logins = _server.requestCount(QStringLiteral("/auth/login"));
        xdotool(display, {"key", "--delay", "80", "shift+Tab", "shift+Tab", "space"});

        // Every frame from the press on, until the home has settled on bert's own list.
        QElapsedTimer watch;
        watch.start();
        int frames = 0, homeFrames = 0;
        qint64 signedInAt = -1;
        QImage last;
        while (signedInAt < 0 ? watch.elapsed() < 20000 : watch.elapsed() - signedInAt < 4000) {
            const QImage frame = screen.grab(window.rect);
            QVERIFY(!frame.isNull());
            ++frames;
            if (account_switch::isHome(frame)) ++homeFrames;
            const QString seen = account_switch::annasTraces(frame);
            if (!seen.isEmpty()) {
                frame.save(artifactPath(QStringLiteral("account_switch_leak")));
                QFAIL(qPrintable(QStringLiteral("frame %1 shows %2").arg(frames).arg(seen)));
            }
            last = frame;
            if (signedInAt < 0 && _server.requestCount(QStringLiteral("/auth/login")) > logins &&
                app.output().contains(QStringLiteral("[Auth] Login success!")))
                signedInAt = watch.elapsed();
            QCoreApplication::processEvents();
        }
        QVERIFY2(signedInAt >= 0, qPrintable(app.output().right(3000)));
        QVERIFY(_server.waitForSockets(bert.id, 1, 10000));
        last.save(artifactPath(QStringLiteral("account_switch_bert")));
        QVERIFY2(account_switch::isHome(last), "bert's home is not on screen");
        QVERIFY(homeFrames > 10);
        qInfo("%d frames read, %d of them of the home", frames, homeFrames);
        app.stop();
    }
};

LIRUNE_TEST_MAIN(AccountSwitchE2eTest)
#include "account_switch_e2e_test.moc"
