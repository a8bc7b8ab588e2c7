/*
 * Runs the LiruneApp root view against recorded services and a hand-moved clock, and checks its
 * reactions to forced logout, notification taps, incoming calls, lifecycle changes, theme mode and
 * sign-in status. Each test builds a Root, which overrides three providers in its own container
 * before it creates the app. The test then waits in wired() for the first frame, since the
 * incoming-call handler is still unset before that. From there it calls the captured handlers or
 * sets a fake source, moves the clock, and compares the recorded calls, the navigator's top page
 * or the theme.
 */
#include "core/di/app_container.h"
#include "core/router/app_router.h"
#include "core/router/auth_status_source.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "lirune_app.h"
#include "shell_services.h"
#include "features/chat/pages/chat_page.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using Status = AuthStatus;

namespace {

CallInfo ringingCall(qint64 id, const char *name, bool video) {
    CallInfo c;
    c.callId = id;
    c.peerName = QString::fromUtf8(name);
    c.callType = video ? CallType::video : CallType::voice;
    return c;
}

// Records what the root view asks of the services it is wired to.
class FakeShellServices final : public ShellServices {
public:
    void ensureCallService() override { calls << "call service"; }
    void setIncomingCallHandler(std::function<void(const CallInfo &)> h) override { incoming = std::move(h); }
    std::optional<CallInfo> ringingCall() const override { return ringing; }
    void showIncomingCallNotification(const QString &name, bool video, const QString &payload) override {
        calls << QStringLiteral("notify %1 %2 %3").arg(name, video ? "video" : "voice", payload);
    }
    void setNotificationTapHandler(std::function<void(const std::optional<QString> &)> h) override { tap = std::move(h); }
    void registerWebSocketHandler(const QString &type, std::function<void(const Json &)> h) override {
        ws.insert(type, std::move(h));
    }
    // The call is recorded before the result is chosen, so a reset told to fail through
    // failChatReset still shows up in the list.
    bool resetChatList() override {
        calls << "reset chats";
        return !failChatReset;
    }
    bool resetContactList() override {
        calls << "reset contacts";
        return true;
    }
    // An id that is not in chatTypes gives nullopt, not a default kind, which leaves the choice of
    // a fallback to the root view.
    std::optional<QString> chatTypeOf(const QString &id) const override {
        return chatTypes.contains(id) ? std::optional<QString>(chatTypes.value(id)) : std::nullopt;
    }
    // With a gate set, the coroutine stops between its two entries until the test completes the
    // gate, so a logout can be held half done. Without one it runs straight through and records
    // both.
    QCoro::Task<void> logout() override {
        calls << "logout";
        if (gate) co_await gate->future();
        calls << "logout done";
    }
    void readSystemSettingsService() override { calls << "system settings"; }
    QCoro::Task<bool> isBackgroundServiceRunning() override { co_return backgroundRunning; }
    QCoro::Task<void> startBackgroundService() override {
        calls << "background start";
        co_return;
    }

    // Kept in call order, because tests compare it as a sequence. Entry 0 is the "call service" of
    // the first build, which is why several tests compare from mid(1).
    QStringList calls;
    std::function<void(const CallInfo &)> incoming;
    std::function<void(const std::optional<QString> &)> tap;
    // One handler per message type: inserting a type again replaces the earlier handler.
    QHash<QString, std::function<void(const Json &)>> ws;
    bool failChatReset = false;
    QHash<QString, QString> chatTypes;
    std::optional<CallInfo> ringing;
    std::optional<Completer<bool>> gate;
    bool backgroundRunning = false;
};

// Owns the app and all it is wired to for one test. The overrides must be in place before
// LiruneApp is constructed, because its first build already calls the shell services.
struct Root {
    explicit Root(Status status = Status::authenticated) {
        AppContainer::setCurrent(&container);
        services = std::make_shared<FakeShellServices>();
        // The cast hands over a pointer of the interface type, while the member keeps the fake's
        // own type so that tests can reach its records.
        container.override(shellServicesProvider, std::static_pointer_cast<ShellServices>(services));
        auth = std::make_shared<router::ManualAuthStatusSource>(status);
        container.override(router::authStatusSourceProvider, std::static_pointer_cast<router::AuthStatusSource>(auth));
        scheme = makeQObject<theme::SystemColorScheme>(theme::Brightness::light);
        container.override(theme::systemColorSchemeProvider, scheme);
        app = std::make_unique<LiruneApp>(container);
        app->resize(800, 600);
        app->show();
    }
    // The app is destroyed while its container is still the current one. Only then is the current
    // pointer cleared, because the container itself dies with this object right afterwards.
    ~Root() {
        app.reset();
        AppContainer::setCurrent(nullptr);
    }
    // Waits in real time with the event loop running and does not move the fake clock, so delays
    // counted from the first frame are still whole when it returns. Gives false if the window or
    // the first frame does not come in time.
    bool wired() {
        if (!QTest::qWaitForWindowExposed(app.get())) return false;
        return QTest::qWaitFor([this] { return app->afterFirstFrameDone(); });
    }
    // Empty when the top page carries no settings, so a comparison with a path fails there instead
    // of reading through null.
    QString top() const {
        auto *nav = app->navigator();
        return nav->topSettings() ? nav->topSettings()->location : QString();
    }
    // Needs wired() first: for a type not yet registered, value() returns an empty std::function,
    // and calling that throws.
    void forceLogout() { services->ws.value("force_logout")(Json::object({{"type", "force_logout"}})); }

    // Members are destroyed in reverse order, so the clock and the platform, declared first,
    // outlive the container, the fakes and the app.
    FakeScheduler clock;
    test::FakePlatform platform;
    AppContainer container;
    std::shared_ptr<FakeShellServices> services;
    std::shared_ptr<router::ManualAuthStatusSource> auth;
    std::shared_ptr<theme::SystemColorScheme> scheme;
    std::unique_ptr<LiruneApp> app;
};

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so a logContains check cannot be met by a
    // line that an earlier test logged.
    void init() { test::clearLog(); }

    void afterTheFirstFrameTheReactionsAreWired() {
        Root r;
        QCOMPARE(r.services->calls, QStringList({"call service"})); // the first build creates the call service
        QVERIFY(!r.services->incoming);
        QVERIFY(r.wired());
        QVERIFY(r.services->incoming);
        QVERIFY(r.services->tap);
        QVERIFY(r.services->ws.contains("force_logout"));
        QVERIFY(test::logContains("[App] First frame"));
        // The update check, 1 s later.
        r.clock.advance(LiruneApp::kUpdateCheckDelayMs - 1);
        QVERIFY(!r.services->calls.contains("system settings"));
        // Stopping one millisecond short and then adding it pins the delay exactly: a check that
        // came early would fail the line above, a late one the line below.
        r.clock.advance(1);
        QVERIFY(r.services->calls.contains("system settings"));
    }

    void forceLogoutIsHandledOncePerLogout() {
        Root r;
        QVERIFY(r.wired());
        // Holds the logout open, so the second message below arrives while the first is still
        // being handled. The expected list therefore ends in "logout" without "logout done".
        r.services->gate.emplace();
        r.forceLogout();
        QCOMPARE(r.services->calls.mid(1), QStringList({"reset chats", "reset contacts", "logout"}));
        QCOMPARE(ui::MessageBar::currentText(r.app.get()), QString::fromUtf8(LiruneApp::kForceLogoutMessage));
        QVERIFY(test::logContains("[App] force_logout received, logging out"));
        // A second one while the logout runs changes nothing.
        r.forceLogout();
        QCOMPARE(r.services->calls.count("logout"), 1);
        // The fake logout does not touch the sign-in status, so the test sets it by hand, as the
        // end of a real logout would. That change is what leads to the login page.
        r.services->gate->complete(true);
        r.auth->set(Status::unauthenticated);
        QCOMPARE(r.top(), QStringLiteral("/login"));
        // The message stays its 4 s, then goes.
        r.clock.advance(LiruneApp::kForceLogoutMessageMs - 100);
        QVERIFY(!ui::MessageBar::currentText(r.app.get()).isEmpty());
        // 100 ms were left, so this ends 400 ms past the message's time.
        r.clock.advance(500);
        // Objects released with deleteLater stay until control returns to the event loop. Pending
        // deletions are carried out here so that the text is read after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ui::MessageBar::currentText(r.app.get()).isEmpty());
        // A new sign-in, a new forced logout: honoured again.
        r.services->gate.reset();
        r.auth->set(Status::authenticated);
        r.forceLogout();
        QCOMPARE(r.services->calls.count("logout"), 2);
        // Two starts and two finishes: the repeat sent during the first logout added neither.
        QCOMPARE(r.services->calls.count("logout done"), 2);
    }

    void aFailedListResetStillLogsOut() {
        Root r;
        QVERIFY(r.wired());
        r.services->failChatReset = true;
        r.forceLogout();
        // The failed chat reset ends the resets, so "reset contacts" is missing, yet the logout
        // still runs. With no gate set it also finishes within the call.
        QCOMPARE(r.services->calls.mid(1), QStringList({"reset chats", "logout", "logout done"}));
        QCOMPARE(ui::MessageBar::currentText(r.app.get()), QString::fromUtf8(LiruneApp::kForceLogoutMessage));
    }

    void notificationTapOpensTheChatWithItsKind_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("opened"); // empty = nothing opens
        QTest::newRow("group from the chat list") << "g1" << "/chat/g1?type=group";
        QTest::newRow("unknown chat") << "u9" << "/chat/u9?type=private";
        QTest::newRow("channel") << "c5" << "/chat/c5?type=channel";
        // The same form of payload that the call notification is given for call 42. It names a
        // call and not a chat, so no page may open.
        QTest::newRow("incoming-call notification") << "call:42" << "";
        QTest::newRow("empty payload") << "" << "";
    }
    void notificationTapOpensTheChatWithItsKind() {
        QFETCH(QString, payload);
        QFETCH(QString, opened);
        Root r;
        QVERIFY(r.wired());
        // u9 is left out on purpose: chatTypeOf gives nullopt for it and the expected path falls
        // back to private.
        r.services->chatTypes = {{"g1", "group"}, {"c5", "channel"}};
        const QString before = r.top();
        r.services->tap(payload);
        QVERIFY(test::logContains("[DesktopNotification] Notification tapped: " + payload));
        r.clock.advance(LiruneApp::kNotificationTapDelayMs - 1);
        QCOMPARE(r.top(), before);
        r.clock.advance(1);
        QCOMPARE(r.top(), opened.isEmpty() ? before : opened);
        if (!opened.isEmpty()) {
            // Takes what follows the first "type=", so "/chat/g1?type=group" gives "group".
            const QString type = opened.section("type=", 1);
            QVERIFY(test::logContains("[Push] Navigating to chat: " + payload + " (type: " + type + ")"));
        }
    }

    // A click brings the window out of the tray (or from behind others)
    // before the chat opens in it.
    void notificationTapBringsTheWindowToFront() {
        Root r;
        QVERIFY(r.wired());
        r.platform.window->hide(); // hidden in the tray
        // Drops what start-up and the hide recorded, so the comparison below sees just the calls
        // that the tap causes.
        r.platform.window->calls.clear();
        r.services->tap(QStringLiteral("g1"));
        QVERIFY(r.platform.window->visible);
        QVERIFY(r.platform.window->focused);
        // Checked before the clock moves: the window comes forward at once, and only the chat
        // waits for the tap delay.
        QCOMPARE(r.platform.window->calls, QStringList({"show", "focus"}));
        r.clock.advance(LiruneApp::kNotificationTapDelayMs);
        // chatTypes is empty in this test, so g1 opens as private here, although the table above
        // opens it as a group.
        QCOMPARE(r.top(), QStringLiteral("/chat/g1?type=private"));
    }

    void anAbsentPayloadIsIgnored() {
        Root r;
        QVERIFY(r.wired());
        const QString before = r.top();
        // The handler takes an optional, so a missing payload is a separate case from the empty
        // string in the table above.
        r.services->tap(std::nullopt);
        r.clock.advance(1000);
        QCOMPARE(r.top(), before);
    }

    void incomingCallShowsTheNotificationAndThePage() {
        Root r;
        QVERIFY(r.wired());
        const int depth = r.app->navigator()->depth();
        r.services->incoming(ringingCall(42, "Ann", true));
        // Built from the call's fields: the peer name, "video" from the call type, and "call:"
        // followed by the id 42.
        QVERIFY(r.services->calls.contains("notify Ann video call:42"));
        QVERIFY(test::logContains("[App] onIncomingCall triggered, showing IncomingCallPage"));
        QCOMPARE(r.app->navigator()->depth(), depth + 1);
        QCOMPARE(r.app->navigator()->topSettings()->name, QStringLiteral("/incoming_call"));
        r.services->incoming(ringingCall(42, "Ann", true)); // already on top: not again
        QCOMPARE(r.app->navigator()->depth(), depth + 1);
    }

    void resumingWhileACallRingsBringsThePageBack() {
        Root r;
        QVERIFY(r.wired());
        const int depth = r.app->navigator()->depth();
        r.platform.lifecycle->set(platform::LifecycleState::resumed);
        r.clock.flush();
        QCOMPARE(r.app->navigator()->depth(), depth); // no call: nothing
        // Nothing is pushed through the incoming handler here. The root view has to ask
        // ringingCall() itself when it resumes.
        r.services->ringing = ringingCall(7, "Bob", false);
        r.platform.lifecycle->set(platform::LifecycleState::resumed);
        r.clock.flush();
        QCOMPARE(r.app->navigator()->depth(), depth + 1);
        // The call still rings, but its page is already on top, so a further resume must leave the
        // depth alone.
        r.platform.lifecycle->set(platform::LifecycleState::resumed);
        r.clock.flush();
        QCOMPARE(r.app->navigator()->depth(), depth + 1);
    }

    void pausingAsksForTheBackgroundService() {
        Root r;
        QVERIFY(r.wired());
        r.platform.lifecycle->set(platform::LifecycleState::paused);
        r.clock.flush();
        QCOMPARE(r.services->calls.count("background start"), 1);
        // The fake start does not set this flag itself. With it set, the next lifecycle change
        // finds the service running and the count stays at 1.
        r.services->backgroundRunning = true;
        r.platform.lifecycle->set(platform::LifecycleState::inactive);
        r.clock.flush();
        QCOMPARE(r.services->calls.count("background start"), 1);
    }

    void themeFollowsTheModeAndTheDesktop() {
        Root r;
        QVERIFY(r.wired());
        r.clock.advance(LiruneApp::kUpdateCheckDelayMs); // the update check has run
        // The chat list page's start-up steps run their requests to the end
        // (no backend here: they fail after their retries), so that only the
        // theme's timers remain to be looked at.
        r.clock.advance(ChatPage::kOfficialSyncDelayMs);
        // Events are processed first because they may add or remove timers, and the count is read
        // again before asking for the next due time. The limit of 200 rounds turns a timer that
        // keeps coming back into a failed comparison below instead of an endless loop.
        for (int i = 0; i < 200 && r.clock.pendingTimers() > 0; ++i) {
            QCoreApplication::processEvents();
            if (r.clock.pendingTimers() > 0) r.clock.advance(r.clock.nextDueIn());
        }
        QCOMPARE(r.clock.pendingTimers(), 0);
        QVERIFY(!theme::AppTheme::isDark());
        auto mode = r.container.read(theme::themeModeProvider);
        QCoro::waitFor(mode->setThemeMode(theme::ThemeMode::dark));
        QVERIFY(theme::AppTheme::isDark());
        // The 20 ms go past the end of the fade. No timer may be left afterwards, or the fade
        // would go on ticking.
        r.clock.advance(LiruneApp::kThemeFadeMs + 20); // the cross-fade ends and stops
        QCOMPARE(r.clock.pendingTimers(), 0);
        QCoro::waitFor(mode->setThemeMode(theme::ThemeMode::system));
        QVERIFY(!theme::AppTheme::isDark());
        // The mode is still system, so the desktop's change alone must turn the theme dark. The
        // explicit light mode set next then wins over the dark desktop.
        r.scheme->setBrightness(theme::Brightness::dark);
        QVERIFY(theme::AppTheme::isDark());
        QCoro::waitFor(mode->setThemeMode(theme::ThemeMode::light));
        QVERIFY(!theme::AppTheme::isDark());
    }

    void startsOnTheSplashAndMovesOnWhenTheStatusSettles() {
        Root r(Status::initial);
        QVERIFY(r.wired());
        QCOMPARE(r.top(), QStringLiteral("/"));
        r.auth->set(Status::unauthenticated);
        QCOMPARE(r.top(), QStringLiteral("/login"));
    }
};

// The test class has Q_OBJECT inside a .cpp, so the moc output must be included after it for its
// slots to be found.
LIRUNE_TEST_MAIN(RootViewTest)
#include "root_view_test.moc"
