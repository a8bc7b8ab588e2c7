#include "core/config/config_file.h"
#include "lirune_process.h"
#include "server/test_server.h"
#include "stored_session.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace lirune;
using namespace lirune::test;

namespace {
// Paths under the client's data and cache folders that others than the user
// may read, write or enter.
QStringList startupRouteOpenPaths() {
    QStringList open;
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        const QString root = QStandardPaths::writableLocation(location);
        if (!QFileInfo(root).isDir()) continue;
        QStringList paths{root};
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) paths << it.next();
        for (const QString &p : paths)
            if (!QFileInfo(p).isSymLink() && (QFile::permissions(p) & others)) open << p;
    }
    return open;
}

// OpenGL libraries mapped into a running process: the driver alone (software
// GL on a machine without a GPU) is about 50 MB and most of a second.
QStringList startupRouteOpenGlLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QString name = path.section(QLatin1Char('/'), -1);
        if ((name.startsWith(QLatin1String("libGLX_")) || name.endsWith(QLatin1String("_dri.so")) ||
             name.startsWith(QLatin1String("libLLVM"))) && !found.contains(name))
            found << name;
    }
    return found;
}
} // namespace

class StartupRouteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A database that cannot be opened stops the start: the user is told why
    // and the process ends with a failure code, with no window content.
    void unopenableDatabaseStopsTheStart() {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/documents");
        const QString blocker = documents + QStringLiteral("/lirune.db");
        QVERIFY(QDir().mkpath(blocker)); // a folder where the database file belongs
        LiruneProcess app;
        auto env = app.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setEnvironment(env);
        QVERIFY(app.start());
        QVERIFY(app.waitForExit(20000));
        QDir(blocker).removeRecursively();
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(app.output().contains(QStringLiteral("无法打开本地数据库：")), qPrintable(app.output()));
        QVERIFY(!app.output().contains(QLatin1String("[App] First frame")));
    }

    // Nothing stored: the splash page gives way to the sign-in page.
    void startsAtTheSignInPageWithoutASession() {
        const QString display = LiruneProcess::e2eDisplay();
        if (display.isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000), qPrintable(app.output()));
        QVERIFY(app.output().contains(QLatin1String("[App] First frame\n")) ||
                app.output().contains(QLatin1String("[App] First frame\r\n")));
        QTest::qWait(500); // the fade from the splash page has ended
        QVERIFY(!saveScreenshot(display, QStringLiteral("startup_sign_in")).isEmpty());
        // Nothing on the way to the first page draws with OpenGL; only the
        // in-app browser brings it in, when a link is opened.
        const QStringList gl = startupRouteOpenGlLibraries(app.pid());
        QVERIFY2(gl.isEmpty(), qPrintable(gl.join(QLatin1String(", "))));
        app.stop();
    }

    // A session in the keychain that the backend accepts: the home.
    void startsAtTheHomeWithAStoredSession() {
        const QString display = LiruneProcess::e2eDisplay();
        if (display.isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        testserver::TestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const auto alice = server.createUser(QStringLiteral("alice"));
        const QString token = server.issueToken(alice.id);
        const auto forgetConfig = qScopeGuard([] { QFile::remove(ConfigFile::defaultPath()); });
        QVERIFY(pointAppAt(server));
        StoredSession session;
        if (!session.storeToken(token)) QSKIP("no unlocked keyring on the session bus");
        QVERIFY(session.storeUser(alice.uuid));

        // A data folder left open to others by an older version.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::setPermissions(data, QFile::permissions(data) | QFileDevice::ReadOther | QFileDevice::ExeOther));

        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(app.output()));
        QVERIFY(!app.output().contains(QLatin1String("First frame of /login")));
        QTest::qWait(300);
        QVERIFY(!saveScreenshot(display, QStringLiteral("startup_home")).isEmpty());
        app.stop();
        // Every folder and file the client made (database, caches, avatar list) is the user's alone.
        const QStringList open = startupRouteOpenPaths();
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
    }
};

LIRUNE_TEST_MAIN(StartupRouteTest)
#include "startup_route_test.moc"
