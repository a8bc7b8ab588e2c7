// The root view wired to the real services against the test backend: a
// forced logout from the server ends the session once per sign-in, and a
// click on a message notification opens that chat.
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/storage/preferences.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "fake_scheduler.h"
#include "lirune_app.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using testserver::TestServer;
using testserver::TestUser;

// Each test gets a fresh clock, backend, container and root view from init(), and cleanup() takes
// them down in the opposite order. The tests act from the server's side (a revoked token) or the
// desktop's side (a click on the backend's notifier), then read the outcome from the top route,
// the captured log and the message bar.
class ShellWiringTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<test::BackendFixture> _be;
    std::unique_ptr<AppContainer> _container;
    std::unique_ptr<LiruneApp> _app;
    TestUser _alice;

    TestServer &server() { return _be->server; }
    // Gives an empty string while the navigator has no top route, so a comparison fails plainly
    // instead of dereferencing null.
    QString top() const {
        const auto *s = _app->navigator()->topSettings();
        return s ? s->location : QString();
    }
    // True when the login answers code 0, the web socket reports connected and /home is on top.
    // The route is read once, right after the socket wait, so the shell must have navigated by
    // then. init() creates alice without naming a password, so the one used here has to be the
    // backend's default.
    bool signIn() {
        auto auth = _container->read(authServiceProvider);
        const auto r = QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"),
                                                  QStringLiteral("dev-1"), QStringLiteral("Box")));
        if (r.code != 0) return false;
        auto ws = _container->read(webSocketServiceProvider);
        return TestServer::waitUntil([&] { return ws->state() == WSConnectionState::connected; }) &&
               top() == QLatin1String("/home");
    }
    // Counts over the log since clearLog() in init(), so the number adds up within one test: 1
    // after the first forced logout, 2 after the second.
    int forceLogoutLines() {
        return int(test::capturedLog().filter(QStringLiteral("[App] force_logout received, logging out")).size());
    }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    void init() {
        _clock = std::make_unique<FakeScheduler>();
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        _alice = server().createUser(QStringLiteral("alice"));
        Preferences::instance().clear();
        DesktopNotificationService::resetForTests();
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        _container = std::make_unique<AppContainer>();
        // Set before the root view is built and cleared before the container is destroyed, so the
        // global pointer never dangles.
        AppContainer::setCurrent(_container.get());
        _app = std::make_unique<LiruneApp>(*_container);
        _app->resize(800, 600);
        _app->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app.get()));
        QVERIFY(QTest::qWaitFor([&] { return _app->afterFirstFrameDone(); }));
        // Restoring a saved session is asynchronous. With the preferences cleared it has to settle
        // on /login before a test signs in.
        QCoro::waitFor(_container->read(authServiceProvider)->waitForRestore());
        QCOMPARE(top(), QStringLiteral("/login"));
        test::clearLog();
    }
    void cleanup() {
        _app.reset();
        AppContainer::setCurrent(nullptr);
        _container.reset();
        // Work the services posted and their deleteLater: done now, while the
        // test log is still there.
        QCoreApplication::sendPostedEvents();
        // A plain sendPostedEvents() can hold deferred deletes back until control returns to an
        // event loop; naming the event type delivers them here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DesktopNotificationService::resetForTests();
        _be.reset();
        _clock.reset();
    }

    void forcedLogoutEndsEachSession() {
        QVERIFY(signIn());
        const QString token = *_container->read(apiClientProvider)->token();
        server().revokeToken(token);
        auto auth = _container->read(authServiceProvider);
        QVERIFY(TestServer::waitUntil([&] { return auth->state().status == AuthStatus::unauthenticated; }));
        // The route may follow the auth status a little later, so it gets a wait of its own.
        QVERIFY(TestServer::waitUntil([&] { return top() == QLatin1String("/login"); }));
        QCOMPARE(forceLogoutLines(), 1);
        QCOMPARE(ui::MessageBar::currentText(_app.get()), QString::fromUtf8(LiruneApp::kForceLogoutMessage));

        // Signed in again, a new forced logout is honoured as well.
        QVERIFY(signIn());
        server().revokeToken(*_container->read(apiClientProvider)->token());
        QVERIFY(TestServer::waitUntil([&] { return auth->state().status == AuthStatus::unauthenticated; }));
        QVERIFY(TestServer::waitUntil([&] { return top() == QLatin1String("/login"); }));
        QCOMPARE(forceLogoutLines(), 2);
    }

    // The chat opens with its real kind from the chat list row, else private.
    void clickOnAMessageNotificationOpensTheChat_data() {
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QString>("type");
        QTest::newRow("group in the chat list") << true << "group";
        QTest::newRow("chat the list does not hold") << false << "private";
    }
    void clickOnAMessageNotificationOpensTheChat() {
        QFETCH(bool, inList);
        QFETCH(QString, type);
        const TestUser bob = server().createUser(QStringLiteral("bob"));
        const QString group = server().createGroup(bob.id, {_alice.id}, QStringLiteral("Team"));
        // Both rows create the group and find it in the list. The second row clicks c42 instead,
        // an id the test never creates, so no list row can supply its kind.
        const QString chatId = inList ? group : QStringLiteral("c42");
        QVERIFY(signIn());
        auto list = _container->read(chatListProvider);
        QCoro::waitFor(list->initialize());
        QCOMPARE(list->rowInMap(group) != nullptr, true);
        auto &notifications = DesktopNotificationService::instance();
        QCoro::waitFor(notifications.showMessageNotification(QStringLiteral("Team"), QStringLiteral("hi"), chatId));
        _be->platform->notifier->click(chatId);
        QVERIFY(test::logContains(QStringLiteral("[DesktopNotification] Notification tapped: ") + chatId));
        // One millisecond short of the tap delay /home is still on top; the next millisecond opens
        // the chat, which in the second row gives /chat/c42?type=private. The fake clock makes
        // this exact without real waiting.
        _clock->advance(LiruneApp::kNotificationTapDelayMs - 1);
        QCOMPARE(top(), QStringLiteral("/home"));
        _clock->advance(1);
        QCOMPARE(top(), QStringLiteral("/chat/") + chatId + QStringLiteral("?type=") + type);
    }
};

LIRUNE_TEST_MAIN(ShellWiringTest)
#include "shell_wiring_test.moc"
