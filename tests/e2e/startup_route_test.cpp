#include "lirune_process.h"
#include "test_main.h"

using namespace lirune::test;

class StartupRouteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        app.stop();
    }
};

LIRUNE_TEST_MAIN(StartupRouteTest)
#include "startup_route_test.moc"
