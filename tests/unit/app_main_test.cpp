/*
 * Drives the application's start-up through scripted steps and checks the order in which they run,
 * where the start waits, and what a failing step leaves behind. Recorder supplies the steps: they
 * write to one shared log and, except for the media cache and the hot keys, suspend on a completer
 * that the test resolves. A test builds the fake clock and the Recorder before the application, so
 * both outlive it and the steps' captured pointer stays valid. It then resolves the completers one
 * by one, or all before the run, and moves the clock by hand to reach the delayed tray step.
 */
#include "app_main.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "fake_scheduler.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Start-up steps that record what runs and, where the start-up waits, hold
// until the test lets them finish.
struct Recorder {
    QStringList log;
    // Last message given to the fatal-error callback. It stays empty as long as the start
    // succeeds.
    QString fatal;
    // Owns the root widget once the application installs it, so a null pointer means that the
    // start has not got that far.
    std::unique_ptr<QWidget> root;
    AppContainer *containerAtRoot = nullptr;
    // One completer for each step that suspends. Completing it before the step runs is allowed
    // too: the step then passes its await without stopping.
    Completer<StartupStepResult> database, window, queue;
    Completer<bool> notifications, tray;

    StartupSteps steps() {
        StartupSteps s;
        // The capture lives in the lambda object and not in the coroutine frame, so the stored
        // step has to stay alive while its coroutine is suspended. The folder is taken by value
        // for the same reason: a reference could dangle after the await.
        s.openDatabase = [this](QString dir) -> QCoro::Task<StartupStepResult> {
            log << QStringLiteral("database ") + dir;
            auto r = co_await database.future();
            // Logged after the await and before the result is returned, so a failing step leaves
            // its "done" entry as the last one in the log.
            log << QStringLiteral("database done");
            co_return r;
        };
        s.warmupMediaCache = [this] { log << QStringLiteral("media cache"); };
        s.initWindow = [this]() -> QCoro::Task<StartupStepResult> {
            log << QStringLiteral("window");
            auto r = co_await window.future();
            log << QStringLiteral("window done");
            co_return r;
        };
        s.initNotifications = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("notifications");
            // The completer's value is ignored: this step returns nothing and so has no way to
            // report a failure to the start.
            co_await notifications.future();
            log << QStringLiteral("notifications done");
        };
        s.initTray = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("tray");
            co_await tray.future();
            log << QStringLiteral("tray done");
        };
        s.initHotkeys = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("hot keys");
            co_return;
        };
        s.initOfflineQueue = [this]() -> QCoro::Task<StartupStepResult> {
            // Records whether a current container exists at the moment the step begins, which lets
            // the log prove that the container is set up before the offline queue starts.
            log << QStringLiteral("offline queue") +
                       (AppContainer::current() ? QStringLiteral(" (container)") : QStringLiteral(" (no container)"));
            auto r = co_await queue.future();
            log << QStringLiteral("offline queue done");
            co_return r;
        };
        return s;
    }

    // An empty documents path stands for a folder that could not be provided. The path is captured
    // by value because the callback runs after this function has returned.
    std::unique_ptr<AppMain> makeApp(QString documents = QStringLiteral("/docs")) {
        return std::make_unique<AppMain>(
            steps(),
            [this](QWidget *w) {
                log << QStringLiteral("root installed");
                // Takes ownership of the widget. It is therefore deleted with the Recorder, or
                // when another root replaces it, and not by the application.
                root.reset(w);
            },
            [this](const QString &m) { fatal = m; },
            [this](AppContainer &c) -> QWidget * {
                log << QStringLiteral("root view");
                // Remembers which container the root view was built with, so that a test can
                // compare it with the application's own.
                containerAtRoot = &c;
                return new QWidget;
            },
            [documents] { return documents; });
    }
};

} // namespace

class AppMainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsRunInOrderAndWaitWhereTheyMust() {
        FakeScheduler clock;
        Recorder r;
        auto app = r.makeApp();
        (void)app->run();
        QCOMPARE(r.log, QStringList({"database /docs"})); // nothing else before the database is open
        r.database.complete(StartupStepResult::success());
        // One completion carries the start through several entries: the media cache step does not
        // suspend, so control goes straight on to the window, which does.
        QCOMPARE(r.log, QStringList({"database /docs", "database done", "media cache", "window"}));
        r.window.complete(StartupStepResult::success());
        // The first four entries were checked above, so the slice begins at index 4. The later
        // offsets 6, 8 and 11 follow in the same way from the number of entries already seen.
        QCOMPARE(r.log.mid(4), QStringList({"window done", "notifications"}));
        r.notifications.complete(true);
        QCOMPARE(r.log.mid(6), QStringList({"notifications done", "offline queue (container)"}));
        // The root view must not exist while the offline queue is still starting, since a failure
        // there has to leave no window content behind.
        QVERIFY(!r.root);
        r.queue.complete(StartupStepResult::success());
        QCOMPARE(r.log.mid(8), QStringList({"offline queue done", "root view", "root installed"}));
        QVERIFY(r.root);
        QCOMPARE(r.containerAtRoot, app->container());
        QCOMPARE(AppContainer::current(), app->container());
        QVERIFY(r.fatal.isEmpty());

        // Tray and then hot keys, 1 s after they were scheduled, not awaited.
        clock.advance(AppMain::kTrayDelayMs - 1);
        QVERIFY(!r.log.contains("tray"));
        clock.advance(1);
        QCOMPARE(r.log.mid(11), QStringList({"tray"}));
        r.tray.complete(true);
        // Hot keys appear after "tray done" and without a further advance of the clock, so they
        // are chained to the tray's completion and have no timer of their own.
        QCOMPARE(r.log.mid(11), QStringList({"tray", "tray done", "hot keys"}));
        app.reset();
        // Destroying the application also withdraws the current container. Otherwise the next test
        // would find a stale one.
        QVERIFY(!AppContainer::current());
    }

    void trayWaitsOneSecondFromItsScheduling() {
        // The tray timer starts at step 7: time spent awaiting the queue counts.
        FakeScheduler clock;
        Recorder r;
        auto app = r.makeApp();
        (void)app->run();
        r.database.complete(StartupStepResult::success());
        r.window.complete(StartupStepResult::success());
        r.notifications.complete(true);
        clock.advance(600); // the offline queue is slow
        r.queue.complete(StartupStepResult::success());
        // 600 + 399 = 999 ms since the queue step was reached, one short of the delay. A timer
        // started after the queue had finished would still need 601 ms here.
        clock.advance(399);
        QVERIFY(!r.log.contains("tray"));
        clock.advance(1);
        QVERIFY(r.log.contains("tray"));
        // The tray's start ends while the application lives; the hot keys follow it.
        r.tray.complete(true);
        QCOMPARE(r.log.mid(r.log.indexOf("tray")), QStringList({"tray", "tray done", "hot keys"}));
    }

    void failuresStopTheStartCleanly_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastStep");
        // No step has run when the folder is missing, so the log is empty and the expected last
        // entry is an empty string.
        QTest::newRow("documents folder") << "documents" << "无法创建应用数据目录" << "";
        QTest::newRow("database") << "database" << "无法打开本地数据库：disk full" << "database done";
        QTest::newRow("window") << "window" << "窗口初始化失败：disk full" << "window done";
        QTest::newRow("offline queue") << "queue" << "离线消息队列初始化失败：disk full" << "offline queue done";
    }
    void failuresStopTheStartCleanly() {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        QFETCH(QString, lastStep);
        FakeScheduler clock;
        Recorder r;
        auto app = r.makeApp(failing == "documents" ? QString() : QStringLiteral("/docs"));
        // Gives failure to the step named by the row and success to the others. For "window", the
        // database opens, the window step fails and the queue's prepared result goes unused.
        const auto result = [&](const char *step) {
            return failing == QLatin1String(step) ? StartupStepResult::failure(QStringLiteral("disk full"))
                                                  : StartupStepResult::success();
        };
        // Everything is completed before the run, so the start goes through without pausing and
        // stops by itself at the failing step.
        r.database.complete(result("database"));
        r.window.complete(result("window"));
        r.notifications.complete(true);
        r.queue.complete(result("queue"));
        r.tray.complete(true);
        (void)app->run();
        QCOMPARE(r.fatal, message);
        QCOMPARE(r.log.isEmpty() ? QString() : r.log.last(), lastStep);
        // Nothing half-started: no root view, no container, no tray later.
        QVERIFY(!r.root);
        QVERIFY(!app->container());
        QVERIFY(!AppContainer::current());
        // Far beyond the one-second tray delay. In the offline queue row the tray's timer may
        // already have been scheduled when the failure arrives, so it has to be cancelled and not
        // merely left to expire.
        clock.advance(5000);
        QVERIFY(!r.log.contains("tray"));
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

LIRUNE_TEST_MAIN(AppMainTest)
#include "app_main_test.moc"
