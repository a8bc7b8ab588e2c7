// The in-app browser with the real web view module on the X server: a page
// served by the test backend over https (its CA trusted through the
// certificate database of the test's home folder) loads and its title is read.
#include "backend_fixture.h"
#include "core/platform/platform_registry.h"
#include "core/ui/overlay_host.h"
#include "module_web_view_factory.h"
#include "shared/widgets/in_app_browser.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

using namespace lirune;

namespace {
const QString kWebModule = QStringLiteral(LIRUNE_BINARY_DIR "/lib/lirune/libLiruneWeb.so");
QTemporaryDir *smokeHome() {
    static QTemporaryDir dir;
    return &dir;
}
} // namespace

class InAppBrowserSmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void opensAPageOfTheTestBackend() {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        if (!QFileInfo::exists(kWebModule)) QSKIP("the web view module is not built (qt6-webengine-dev missing)");
        test::BackendFixture be;
        QVERIFY(be.start());
        // The web engine trusts certificates through the user's NSS database.
        const QString db = QStringLiteral("sql:") + smokeHome()->path() + QStringLiteral("/.pki/nssdb");
        QVERIFY(QDir().mkpath(smokeHome()->path() + QStringLiteral("/.pki/nssdb")));
        QCOMPARE(QProcess::execute(QStringLiteral("certutil"),
                                   {QStringLiteral("-d"), db, QStringLiteral("-N"), QStringLiteral("--empty-password")}),
                 0);
        QCOMPARE(QProcess::execute(QStringLiteral("certutil"),
                                   {QStringLiteral("-d"), db, QStringLiteral("-A"), QStringLiteral("-t"),
                                    QStringLiteral("C,,"), QStringLiteral("-n"), QStringLiteral("lirune-test"),
                                    QStringLiteral("-i"), be.server.caFile()}),
                 0);
        QFile page(be.server.uploadDir() + QStringLiteral("/smoke.html"));
        QVERIFY(QDir().mkpath(be.server.uploadDir()));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<!doctype html><html><head><title>Lirune smoke page</title></head><body><h1>Hello</h1></body></html>");
        page.close();

        platform::registry().registerPlugin(std::make_shared<linux_platform::ModuleWebViewFactory>(kWebModule));
        QWidget root;
        root.resize(900, 700);
        new ui::OverlayHost(&root);
        root.show();
        QPointer<InAppBrowser> browser =
            InAppBrowser::open(&root, be.server.origin() + QStringLiteral("/uploads/smoke.html"));
        QVERIFY(browser);
        QVERIFY(browser->webView());
        QTRY_COMPARE_WITH_TIMEOUT(browser->pageTitle(), QStringLiteral("Lirune smoke page"), 60000);
        QVERIFY(browser->isSecure());
        QCOMPARE(InAppBrowser::_getDomain(browser->currentUrl()), QStringLiteral("127.0.0.1"));
        const QString artifacts = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
        if (!artifacts.isEmpty()) root.grab().save(artifacts + QStringLiteral("/in_app_browser.png"));
        browser->closeBrowser();
        QTRY_VERIFY(!browser);
        platform::registry().clear();
    }
};

int main(int argc, char **argv) {
    const QByteArray display = qgetenv("LIRUNE_E2E_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    qputenv("HOME", smokeHome()->path().toLocal8Bit());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    test::TestEnvironment env(argc, argv, true);
    InAppBrowserSmokeTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "in_app_browser_smoke_test.moc"
