#include "test_main.h"

#include "core/log/log.h"
#include "core/services/storage/preferences.h"

#include <QApplication>
#include <QMutex>

namespace lirune::test {
namespace {
QMutex g_logMutex;
QStringList g_log;
} // namespace

TestEnvironment::TestEnvironment(int &argc, char **argv, bool widgets) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = _dir.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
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
    Preferences::resetInstanceForTests(_dir.path() + QStringLiteral("/preferences.json"));
}

TestEnvironment::~TestEnvironment() {
    // A preferences write still running on its thread would find the folder
    // gone (and report it after the test log has closed): finish it first.
    Preferences::instance().flush();
    log::setSink(nullptr);
    // The test log has ended: a late message goes to stderr instead of to
    // QtTest's handler (which aborts without a log). Work still queued (a
    // retired WebSocket channel, a socket closing) runs now, while the
    // application and its plug-ins are whole, not inside its destruction.
    qInstallMessageHandler(nullptr);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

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
