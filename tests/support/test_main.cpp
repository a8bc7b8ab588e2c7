#include "test_main.h"

#include "core/log/log.h"
#include "core/services/app_network_manager.h"
#include "core/services/storage/preferences.h"

#include <QApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdlib>

namespace lirune::test {
namespace {
QMutex g_logMutex;
QStringList g_log;
QTemporaryDir *g_root = nullptr;

// Runs at exit after the destructors of every process-wide object made
// since the environment (their registration came later), so no engine
// thread or writer is still creating or deleting files in the folder.
void removeTestRoot() {
    delete g_root;
    g_root = nullptr;
}
} // namespace

TestEnvironment::TestEnvironment(int &argc, char **argv, bool widgets) {
    g_root = new QTemporaryDir;
    std::atexit(removeTestRoot);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = root() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        qputenv(name, dir.toLocal8Bit());
    }
    QCoreApplication::setApplicationName(QStringLiteral("Lirune"));
    QCoreApplication::setOrganizationName(QString());
    if (widgets) _app = std::make_unique<QApplication>(argc, argv);
    else _app = std::make_unique<QCoreApplication>(argc, argv);
    log::setSink([](const QString &line) {
        QMutexLocker lock(&g_logMutex);
        g_log.append(line);
    });
    log::installHandler();
    Preferences::resetInstanceForTests(root() + QStringLiteral("/preferences.json"));
}

TestEnvironment::~TestEnvironment() {
    // QtTest's loggers are gone by now: its handler, which ours forwarded to
    // during the run, must not see the warnings of what follows.
    log::removeHandler();
    log::setSink(nullptr);
    // Work still queued (a retired WebSocket channel, a socket closing) runs
    // now, while the application and its plug-ins are whole, not inside its
    // destruction; work handed to threads finishes too. Downloads a test left
    // on their way end as they do when the application quits (the tests never
    // run its event loop to the end), also those that the queued work starts.
    for (int i = 0; i < 3; ++i) {
        endAppNetworkManagers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone();
    endAppNetworkManagers();
    Preferences::instance().flush();
}

QString TestEnvironment::root() const { return g_root->path(); }

QStringList capturedLog() {
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

void clearLog() {
    QMutexLocker lock(&g_logMutex);
    g_log.clear();
}

void hookQtMessages() { log::installHandler(); }

bool logContains(const QString &needle) {
    for (const QString &l : capturedLog())
        if (l.contains(needle)) return true;
    return false;
}

} // namespace lirune::test
