// Showing a file in the file manager through the Linux plug-in, against a
// file manager of our own on a private bus: ShowItems gets the file's URI;
// without a file manager there, the file's folder is opened instead.
#include "desktop_file_opener.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace lirune;

namespace {

// The server side of org.freedesktop.FileManager1, recording ShowItems.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId) {
        Q_UNUSED(startupId)
        shown.append(uris);
    }
};

// Receives the URLs the desktop services would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class DesktopFileOpenerDbusTest : public QObject {
    Q_OBJECT
    QProcess _daemon;
    QString _address;
    OpenedUrls _opened;

private Q_SLOTS:
    void initTestCase() {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(_daemon.waitForStarted(), "dbus-daemon is not installed");
        QVERIFY(_daemon.waitForReadyRead(10000));
        _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        QVERIFY(!_address.isEmpty());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &_opened, "open");
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        _daemon.terminate();
        _daemon.waitForFinished(5000);
    }

    void showInFolder_data() {
        QTest::addColumn<bool>("fileManager");
        QTest::newRow("file manager on the bus") << true;
        QTest::newRow("no file manager") << false;
    }
    void showInFolder() {
        QFETCH(bool, fileManager);
        static int n = 0;
        ++n;
        const QString serverConn = QStringLiteral("fm-server-%1").arg(n), clientConn = QStringLiteral("fm-client-%1").arg(n);
        FakeFileManager manager;
        QDBusConnection server = QDBusConnection::connectToBus(_address, serverConn);
        QVERIFY(server.isConnected());
        if (fileManager) {
            QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                          QDBusConnection::ExportAllSlots));
            QVERIFY(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
        QVERIFY(QDBusConnection::connectToBus(_address, clientConn).isConnected());
        _opened.urls.clear();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("季度 报告.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();

        linux_platform::DesktopFileOpener opener(clientConn);
        QVERIFY(!opener.showInFolder(dir.filePath(QStringLiteral("missing.pdf"))));
        QVERIFY(opener.showInFolder(path));
        if (fileManager) {
            QVERIFY(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
            QCOMPARE(manager.shown, QList<QStringList>({{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}}));
            QTest::qWait(50);
            QVERIFY(_opened.urls.isEmpty());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !_opened.urls.isEmpty(); }, 5000));
            QCOMPARE(_opened.urls, QList<QUrl>({QUrl::fromLocalFile(dir.path())}));
        }

        if (fileManager) server.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(serverConn);
        QDBusConnection::disconnectFromBus(clientConn);
    }
};

LIRUNE_TEST_MAIN(DesktopFileOpenerDbusTest)
#include "desktop_file_opener_dbus_test.moc"
