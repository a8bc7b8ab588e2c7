/*
 * Runs the splash page inside a real router and navigator on a fake clock, and checks when it
 * pings the backend and where it leads once the auth status settles. Each test builds its own
 * fixture, sets statuses through pageSource, moves time with clock and reads the outcome from
 * services->pings and top(). Painting still comes from the real event loop, so tests that need a
 * frame show the navigator and wait.
 */
#include "core/di/app_container.h"
#include "core/router/app_router.h"
#include "core/ui/navigator.h"
#include "fake_scheduler.h"
#include "features/splash/splash_page.h"
#include "shell_services.h"
#include "test_main.h"

using namespace lirune;

namespace {

class PingCounter final : public ShellServices {
public:
    void pingBackend() override { ++pings; }
    int pings = 0;
};

// The splash page reads one status source; the router guarding the stack
// reads another that stays "loading", so only the page's own navigation moves.
struct SplashFixture {
    // The container is made current and both overrides are in place before the router is built,
    // because the first page is already on the stack when the constructor ends and takes its
    // services from there.
    explicit SplashFixture(AuthStatus pageStatus) {
        AppContainer::setCurrent(&container);
        services = std::make_shared<PingCounter>();
        container.override(shellServicesProvider, std::static_pointer_cast<ShellServices>(services));
        pageSource = std::make_shared<router::ManualAuthStatusSource>(pageStatus);
        container.override(router::authStatusSourceProvider,
                           std::static_pointer_cast<router::AuthStatusSource>(pageSource));
        routerSource = std::make_shared<router::ManualAuthStatusSource>(AuthStatus::loading);
        router = std::make_unique<router::AppRouter>(routerSource);
        nav.reset(router->navigator());
        splash = nav->topPage();
    }
    // The resets are explicit because members are destroyed only after this body: without them the
    // pages would still be alive when the current container is cleared.
    ~SplashFixture() {
        nav.reset();
        router.reset();
        AppContainer::setCurrent(nullptr);
    }
    // Gives the router's path, which cannot tell two visits of the same path apart; a test that
    // must do so compares topPage() pointers.
    QString top() const { return router->currentLocation(); }

    // Declared first, so it is destroyed last and outlives the router and the pages.
    FakeScheduler clock;
    AppContainer container;
    std::shared_ptr<PingCounter> services;
    std::shared_ptr<router::ManualAuthStatusSource> pageSource, routerSource;
    std::unique_ptr<router::AppRouter> router;
    std::unique_ptr<ui::Navigator> nav;
    // Not owned, and it keeps the first page's address after the router has moved on.
    QWidget *splash = nullptr;
};

} // namespace

class SplashPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pingsOncePerPageRightAfterItsFirstFrame() {
        SplashFixture f(AuthStatus::initial);
        QVERIFY(dynamic_cast<SplashPage *>(f.splash));
        QCOMPARE(f.services->pings, 0);
        f.nav->resize(400, 600);
        f.nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.nav.get()));
        QTRY_COMPARE(f.services->pings, 1);
        // Fake time covers timers and the real wait covers paint events; neither may bring a
        // second ping.
        f.clock.advance(5000);
        QTest::qWait(50); // repaints of the spinner
        QCOMPARE(f.services->pings, 1);
        // A new visit of "/" is a new page: one more ping.
        f.router->go("/");
        QTRY_COMPARE(f.services->pings, 2);
    }

    // A page that is never painted still sends its one ping: soon after it
    // is built, or as it goes if that is sooner.
    void pingsOnceWithoutAFrame_data() {
        QTest::addColumn<bool>("leavesAtOnce");
        QTest::newRow("stays unpainted") << false;
        QTest::newRow("taken away before its ping") << true;
    }
    void pingsOnceWithoutAFrame() {
        QFETCH(bool, leavesAtOnce);
        SplashFixture f(AuthStatus::initial);
        QVERIFY(!f.nav->isVisible());
        if (leavesAtOnce) {
            f.router->go("/login");
            // Lets the page change finish, timers first and queued events after, before checking
            // that the page is gone.
            f.clock.advance(1000);
            QCoreApplication::processEvents();
            QVERIFY(!f.nav->contains(f.splash));
        }
        f.clock.advance(SplashPage::kUnpaintedPingMs);
        QCOMPARE(f.services->pings, 1);
        f.clock.advance(5000);
        QCOMPARE(f.services->pings, 1);
    }

    void settledStatusLeads300msLater_data() {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<QString>("target");
        QTest::newRow("authenticated") << AuthStatus::authenticated << "/home";
        QTest::newRow("unauthenticated") << AuthStatus::unauthenticated << "/login";
    }
    void settledStatusLeads300msLater() {
        QFETCH(AuthStatus, status);
        QFETCH(QString, target);
        SplashFixture f(AuthStatus::initial);
        // A second without a settled status leaves the page in place, so the delay tested below
        // runs from set() and not from the page's creation.
        f.clock.advance(1000);
        QCOMPARE(f.top(), QStringLiteral("/"));
        f.pageSource->set(status);
        f.clock.advance(SplashPage::kNavigateDelayMs - 1);
        QCOMPARE(f.top(), QStringLiteral("/"));
        f.clock.advance(1);
        QCOMPARE(f.top(), target);
    }

    // No status change arrives here: the page has to act on the value it finds when it is built.
    void alreadySettledAtTheFirstBuild() {
        SplashFixture f(AuthStatus::authenticated);
        f.clock.flush(); // the first frame
        f.clock.advance(SplashPage::kNavigateDelayMs - 1);
        QCOMPARE(f.top(), QStringLiteral("/"));
        f.clock.advance(1);
        QCOMPARE(f.top(), QStringLiteral("/home"));
    }

    void theFirstSettledStatusDecidesOnce() {
        SplashFixture f(AuthStatus::initial);
        f.pageSource->set(AuthStatus::loading);
        f.pageSource->set(AuthStatus::unauthenticated);
        f.pageSource->set(AuthStatus::authenticated);
        // True before any time has passed: the flag marks the decision, not the move that follows
        // kNavigateDelayMs later.
        QVERIFY(static_cast<SplashPage *>(f.splash)->navigated());
        f.clock.advance(SplashPage::kNavigateDelayMs);
        QCOMPARE(f.top(), QStringLiteral("/login"));
        const QWidget *login = f.nav->topPage();
        f.clock.advance(2000);
        QCOMPARE(f.nav->topPage(), login); // no second navigation
    }

    // The status settles first, so a navigation to "/login" is pending when the page leaves; had
    // it survived, "/register" would be replaced.
    void aPageThatLeftDoesNotNavigate() {
        SplashFixture f(AuthStatus::initial);
        f.pageSource->set(AuthStatus::unauthenticated);
        f.router->go("/register"); // the page leaves before its timer
        f.clock.advance(SplashPage::kNavigateDelayMs + 500);
        QCOMPARE(f.top(), QStringLiteral("/register"));
    }

    void unsettledStatusKeepsTheSpinner() {
        SplashFixture f(AuthStatus::initial);
        f.nav->resize(400, 600);
        f.nav->show();
        f.clock.advance(SplashPage::kEntranceMs + 100);
        QCOMPARE(static_cast<SplashPage *>(f.splash)->entranceProgress(), 1.0);
        QCOMPARE(f.top(), QStringLiteral("/"));
        // The count covers the whole clock, so it also shows that the finished entrance left no
        // timer behind.
        QCOMPARE(f.clock.pendingTimers(), 1); // the spinner, while shown
        f.nav->hide();
        QCOMPARE(f.clock.pendingTimers(), 0);
    }
};

LIRUNE_TEST_MAIN(SplashPageTest)
#include "splash_page_test.moc"
