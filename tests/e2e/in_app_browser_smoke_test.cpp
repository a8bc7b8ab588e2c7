// The in-app browser with the real web view module on the X server: a page
// served by the test backend over https (its CA trusted as the REST client
// trusts it, through the configured api CA) loads and its title is read; the
// same page is refused when the configured CA is another one.
#include "build_dir.h"
#include "backend_fixture.h"
#include "server/certificates.h"
#include "core/platform/platform_registry.h"
#include "core/ui/overlay_host.h"
#include "module_web_view_factory.h"
#include "shared/widgets/in_app_browser.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

using namespace lirune;

namespace {
const QString kWebModule = lirune::test::buildDir() + QStringLiteral("/lib/lirune/libLiruneWeb.so");
const QString kSmokeTitle = QStringLiteral("Lirune smoke page");
// Upload names on the backend are 32 hex digits and an extension.
const QString kSmokePage = QStringLiteral("5e0ce5e0ce5e0ce5e0ce5e0ce5e0ce5e.html");
QTemporaryDir *smokeHome() {
    static QTemporaryDir dir;
    return &dir;
}
bool writeSmokePage(const QString &uploadDir) {
    QFile page(uploadDir + QLatin1Char('/') + kSmokePage);
    if (!QDir().mkpath(uploadDir) || !page.open(QIODevice::WriteOnly)) return false;
    page.write("<!doctype html><html><head><title>Lirune smoke page</title></head><body><h1>Hello</h1></body></html>");
    return true;
}
} // namespace

class InAppBrowserSmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        if (!QFileInfo::exists(kWebModule)) QSKIP("the web view module is not built (qt6-webengine-dev missing)");
        // Mesa's software driver keeps some allocations to the end and is
        // unloaded before the leak check, whose report then names no module.
        // Held loaded, its leaks carry its name for the sanitizer's list.
#if defined(__SANITIZE_ADDRESS__)
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
    }
    void cleanup() { platform::registry().clear(); }

    void opensAPageOfTheTestBackend_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("host under the configured api CA") << true;
        QTest::newRow("another CA configured") << false;
    }
    void opensAPageOfTheTestBackend() {
        QFETCH(bool, trusted);
        test::BackendFixture be;
        QVERIFY(be.start());
        QTemporaryDir otherCa;
        if (!trusted) {
            // A CA of its own, unrelated to the one the backend's certificate is under.
            const testserver::CertificateFiles other = testserver::generateCertificates(otherCa.path());
            QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
            ApiConfig::configure(be.server.host(), other.caFile);
        }
        platform::registry().registerPlugin(std::make_shared<linux_platform::ModuleWebViewFactory>(kWebModule));
        const testserver::TestServer &host = be.server;
        QVERIFY(writeSmokePage(host.uploadDir()));
        test::clearLog();

        QWidget root;
        root.resize(900, 700);
        new ui::OverlayHost(&root);
        root.show();
        const QString url = host.origin() + QStringLiteral("/uploads/") + kSmokePage;
        QPointer<InAppBrowser> browser = InAppBrowser::open(&root, url);
        QVERIFY(browser);
        QVERIFY(browser->webView());
        if (trusted) {
            QTRY_COMPARE_WITH_TIMEOUT(browser->pageTitle(), kSmokeTitle, 60000);
            QVERIFY(browser->isSecure());
            QCOMPARE(InAppBrowser::_getDomain(browser->currentUrl()), QStringLiteral("127.0.0.1"));
            QVERIFY(!test::logContains(QStringLiteral("[WebView] Error: ")));
            const QString artifacts = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
            if (!artifacts.isEmpty()) root.grab().save(artifacts + QStringLiteral("/in_app_browser.png"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(test::logContains(QStringLiteral("[WebView] Error: page failed to load: ") + url),
                                     60000);
            QVERIFY(test::logContains(QStringLiteral("[WebView] Error: certificate refused for 127.0.0.1: ")));
            QVERIFY(browser->pageTitle() != kSmokeTitle);
        }
        browser->closeBrowser();
        QTRY_VERIFY(!browser);
    }
};

int main(int argc, char **argv) {
    const QByteArray display = qgetenv("LIRUNE_E2E_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    qputenv("HOME", smokeHome()->path().toLocal8Bit());
    test::TestEnvironment env(argc, argv, true);
    InAppBrowserSmokeTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "in_app_browser_smoke_test.moc"
