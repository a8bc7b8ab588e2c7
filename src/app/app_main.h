#pragma once

#include "core/async/scheduler.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lirune {

class AppContainer;

struct StartupStepResult {
    bool ok = true;
    QString error;
    static StartupStepResult success() { return {}; }
    static StartupStepResult failure(QString error) { return {false, std::move(error)}; }
};

// The start-up steps that other parts of the application provide, run by
// AppMain in this fixed order. defaultStartupSteps() fills in each service;
// a step left empty does nothing.
struct StartupSteps {
    // Opens the local database ("default": MessageModel, ChatModel, UserModel)
    // in the documents folder and keeps the process-wide handle. Awaited.
    std::function<QCoro::Task<StartupStepResult>(QString documentsDir)> openDatabase;
    // MediaFileCache::warmup, not awaited.
    std::function<void()> warmupMediaCache;
    // WindowService::initialize. Awaited.
    std::function<QCoro::Task<StartupStepResult>()> initWindow;
    // DesktopNotificationService::initialize. Awaited; reports its own failures.
    std::function<QCoro::Task<void>()> initNotifications;
    // TrayService::initialize, then HotkeyService::initialize, 1 s later.
    std::function<QCoro::Task<void>()> initTray;
    std::function<QCoro::Task<void>()> initHotkeys;
    // OfflineMessageQueue::initialize. Awaited.
    std::function<QCoro::Task<StartupStepResult>()> initOfflineQueue;
};
StartupSteps defaultStartupSteps();

// The documents folder of the application: <AppDataLocation>/documents,
// created private (0700). Empty when it cannot be made.
QString prepareDocumentsDirectory();

// The application's start-up:
//  1. bind the toolkit (application font)       6. notifications (awaited)
//  2. documents folder                           7. tray, then hot keys, 1 s later
//  3. local database (awaited)                   8. provider container
//  4. media cache warm-up (not awaited)          9. offline queue (awaited)
//  5. window service (awaited)                  10. root view
// A failure of an awaited step stops the start: whatever began is undone (the
// container disposed, the tray timer dropped) and `onFatal` gets the message
// for the user.
class AppMain {
public:
    using RootViewFactory = std::function<QWidget *(AppContainer &)>;

    AppMain(StartupSteps steps, std::function<void(QWidget *root)> onRootView,
            std::function<void(const QString &message)> onFatal, RootViewFactory makeRootView = {},
            std::function<QString()> documentsDir = prepareDocumentsDirectory);
    ~AppMain();

    QCoro::Task<bool> run();
    AppContainer *container() const { return _container.get(); }
    static constexpr qint64 kTrayDelayMs = 1000;

private:
    QCoro::Task<void> startTrayAndHotkeys();
    void fail(const QString &message);

    StartupSteps _steps;
    std::function<void(QWidget *)> _onRootView;
    std::function<void(const QString &)> _onFatal;
    RootViewFactory _makeRootView;
    std::function<QString()> _documentsDir;
    std::unique_ptr<AppContainer> _container;
    TimerHandle _trayTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
