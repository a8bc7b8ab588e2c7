#include "core/utils/app_temp_dir.h"

#include "core/async/scheduler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

QString appTemporaryDirectory() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    if (!QFileInfo(dir).isDir()) QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

bool isInAppTemporaryDirectory(const QString &path) {
    const QString dir = QFileInfo(appTemporaryDirectory()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !dir.isEmpty() && !file.isEmpty() && file.startsWith(dir + QLatin1Char('/'));
}

QString reserveAppTemporaryFile(const QString &prefix, const QString &suffix) {
    const QString dir = appTemporaryDirectory();
    qint64 ms = scheduler().nowMs();
    for (int i = 0; i < 1000; ++i, ++ms) {
        QFile f(dir + QLatin1Char('/') + prefix + QString::number(ms) + suffix);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return f.fileName();
        if (!QFileInfo(dir).isDir()) return {};
    }
    return {};
}

void removeAppTemporaryFile(const QString &path) {
    if (isInAppTemporaryDirectory(path)) QFile::remove(path);
}

int sweepAppTemporaryDirectory(qint64 maxAgeMs) {
    const QDir dir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp"));
    if (!dir.exists()) return 0;
    const QDateTime limit = QDateTime::currentDateTimeUtc().addMSecs(-maxAgeMs);
    int removed = 0;
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (f.lastModified().toUTC() < limit && QFile::remove(f.absoluteFilePath())) ++removed;
    }
    return removed;
}

void sweepAppTemporaryDirectoryInBackground() {
    (void)QtConcurrent::run([] { sweepAppTemporaryDirectory(); });
}

} // namespace lirune
