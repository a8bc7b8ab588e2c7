/*
 * Brings the application up as one coroutine, AppMain::run(), whose service calls are passed in as
 * functions and can be replaced. Each step starts only after the awaited one before it has
 * succeeded, and an unsuccessful result goes through fail(), which takes down the timer and the
 * container before reporting. The container is created after the database and window steps, made
 * current, and finally handed to the root view factory. Tray and hot keys run beside this path,
 * from a timer.
 */
#include "app_main.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/services/desktop/hotkey_service.h"
#include "core/services/desktop/tray_service.h"
#include "core/services/desktop/window_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/media_file_cache.h"
#include "core/services/offline_message_queue.h"
#include "core/services/storage/local_database.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_temp_dir.h"
#include "lirune_app.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <exception>

namespace lirune {

StartupSteps defaultStartupSteps() {
    StartupSteps s;
    // The folder is taken by value: a coroutine keeps its parameters in its own frame, so the
    // string stays valid across the suspension.
    s.openDatabase = [](QString documentsDir) -> QCoro::Task<StartupStepResult> {
        const DbResult<void> r = co_await localDatabase().open(documentsDir);
        co_return r.ok() ? StartupStepResult::success() : StartupStepResult::failure(r.error());
    };
    s.warmupMediaCache = [] {
        (void)MediaFileCache::instance().warmup();
        // Leftover temporary files (crops, compressed pictures, voice notes) older than a day go too.
        sweepAppTemporaryDirectoryInBackground();
    };
    s.initWindow = []() -> QCoro::Task<StartupStepResult> {
        // Turns an exception into a failure result, so that run() can undo the start and show the
        // message instead of having the exception pass through it.
        try {
            co_await WindowService::instance().initialize();
        } catch (const std::exception &e) {
            co_return StartupStepResult::failure(QString::fromUtf8(e.what()));
        }
        co_return StartupStepResult::success();
    };
    s.initTray = []() -> QCoro::Task<void> { co_await TrayService::instance().initialize(); };
    s.initHotkeys = []() -> QCoro::Task<void> { co_await HotkeyService::instance().initialize(); };
    s.initNotifications = []() -> QCoro::Task<void> { co_await DesktopNotificationService::instance().initialize(); };
    s.initOfflineQueue = []() -> QCoro::Task<StartupStepResult> {
        co_await OfflineMessageQueue::instance().initialize();
        co_return StartupStepResult::success();
    };
    return s;
}

QString prepareDocumentsDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Every failure gives an empty string, which run() treats as fatal.
    if (base.isEmpty()) return {};
    const QString dir = base + QStringLiteral("/documents");
    if (!QDir().mkpath(dir)) return {};
    // Applied on each start, since mkpath() also succeeds for a folder that already exists,
    // possibly with wider permissions.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

AppMain::AppMain(StartupSteps steps, std::function<void(QWidget *)> onRootView,
                 std::function<void(const QString &)> onFatal, RootViewFactory makeRootView,
                 std::function<QString()> documentsDir)
    : _steps(std::move(steps)), _onRootView(std::move(onRootView)), _onFatal(std::move(onFatal)),
      _makeRootView(std::move(makeRootView)), _documentsDir(std::move(documentsDir)) {
    // The default argument is an empty function, so callers that pass no factory get the real
    // application view.
    if (!_makeRootView) _makeRootView = [](AppContainer &c) -> QWidget * { return new LiruneApp(c); };
}

AppMain::~AppMain() {
    *_alive = false;
    _trayTimer.cancel();
    // Must happen before the members are destroyed, or current() would point to a dead container.
    // A different container made current in the meantime is left alone.
    if (_container && AppContainer::current() == _container.get()) AppContainer::setCurrent(nullptr);
}

void AppMain::fail(const QString &message) {
    LOG_LINE("App", QStringLiteral("Start-up failed: ") + message);
    // Nothing stays half-started.
    _trayTimer.cancel();
    if (_container) {
        // The global pointer is cleared before the container goes, and the callback below runs
        // last, when nothing of the start is left.
        if (AppContainer::current() == _container.get()) AppContainer::setCurrent(nullptr);
        _container.reset();
    }
    if (_onFatal) _onFatal(message);
}

QCoro::Task<bool> AppMain::run() {
    // Lives in the coroutine frame, not in the object. AppMain may be destroyed while a step is
    // suspended, so this is tested after each co_await before any member is touched.
    std::weak_ptr<bool> alive = _alive;
    // 1. The toolkit: the application font (pixel sizes, never scaled).
    theme::installApplicationFont();

    // 2. The documents folder.
    const QString documents = _documentsDir ? _documentsDir() : QString();
    if (documents.isEmpty()) {
        fail(QStringLiteral("无法创建应用数据目录"));
        co_return false;
    }

    // 3. The local database, awaited.
    if (_steps.openDatabase) {
        const StartupStepResult r = co_await _steps.openDatabase(documents);
        // Comes before the result is looked at, because fail() uses members.
        if (alive.expired()) co_return false;
        if (!r.ok) {
            fail(QStringLiteral("无法打开本地数据库：") + r.error);
            co_return false;
        }
    }

    // 4. Media cache warm-up, not awaited.
    if (_steps.warmupMediaCache) _steps.warmupMediaCache();

    // 5. The window service, awaited.
    if (_steps.initWindow) {
        const StartupStepResult r = co_await _steps.initWindow();
        if (alive.expired()) co_return false;
        if (!r.ok) {
            fail(QStringLiteral("窗口初始化失败：") + r.error);
            co_return false;
        }
    }

    // 6. Desktop notifications, awaited (they report their own failures).
    if (_steps.initNotifications) {
        co_await _steps.initNotifications();
        if (alive.expired()) co_return false;
    }

    // 7. Tray, then hot keys, 1 s later; not awaited.
    _trayTimer = scheduler().singleShot(kTrayDelayMs, [this, alive] {
        if (!alive.expired()) startTrayAndHotkeys();
    });

    // 8. The provider container.
    _container = std::make_unique<AppContainer>();
    // Made current before the queue and the root view start, so code run from there on can find it
    // through current().
    AppContainer::setCurrent(_container.get());

    // 9. The offline queue, awaited.
    if (_steps.initOfflineQueue) {
        const StartupStepResult r = co_await _steps.initOfflineQueue();
        if (alive.expired()) co_return false;
        if (!r.ok) {
            fail(QStringLiteral("离线消息队列初始化失败：") + r.error);
            co_return false;
        }
    }

    // 10. The root view inside the container.
    QWidget *root = _makeRootView(*_container);
    if (_onRootView) _onRootView(root);
    co_return true;
}

// The timer callback drops the returned task; the coroutine carries on without an owner, so it
// needs its own check between the two steps before reading _steps again.
QCoro::Task<void> AppMain::startTrayAndHotkeys() {
    std::weak_ptr<bool> alive = _alive;
    if (_steps.initTray) co_await _steps.initTray();
    if (alive.expired()) co_return;
    if (_steps.initHotkeys) co_await _steps.initHotkeys();
}

} // namespace lirune
