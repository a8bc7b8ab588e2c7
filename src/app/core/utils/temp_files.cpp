/*
 * Hands out paths in a folder of its own below the cache location and deletes files there.
 * directory() creates the folder and newPath() goes through it; isTempFile() and sweepStale() work
 * out the same path themselves and create nothing. An unknown cache location ends these four early
 * with an empty string, false or 0.
 */
#include "core/utils/temp_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

QString TempFiles::directory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) return {};
    const QString dir = base + QStringLiteral("/tmp");
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) return {};
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir;
}

QString TempFiles::newPath(const QString &prefix, const QString &suffix) {
    const QString dir = directory();
    if (dir.isEmpty()) return {};
    return dir + QLatin1Char('/') + prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + suffix;
}

bool TempFiles::isTempFile(const QString &path) {
    if (path.isEmpty()) return false;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) return false;
    const QFileInfo info(path);
    // Compares the parent folder, so tmp/a.jpg passes and tmp/sub/a.jpg does not. remove() deletes
    // nothing that fails here.
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(base + QStringLiteral("/tmp"));
}

void TempFiles::remove(const QString &path) {
    if (isTempFile(path)) QFile::remove(path);
}

int TempFiles::sweepStale(qint64 maxAgeMs) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) return 0;
    QDir dir(base + QStringLiteral("/tmp"));
    if (!dir.exists()) return 0;
    const QDateTime limit = QDateTime::currentDateTimeUtc().addMSecs(-maxAgeMs);
    int removed = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &f : files) {
        // With an age of one hour at 12:00 the limit is 11:00: a file from 10:59 goes, one from
        // exactly 11:00 stays. A file that cannot be deleted is not counted.
        if (f.lastModified().toUTC() < limit && QFile::remove(f.absoluteFilePath())) ++removed;
    }
    return removed;
}

void TempFiles::sweepStaleInBackground() {
    (void)QtConcurrent::run([] { sweepStale(); });
}

} // namespace lirune
