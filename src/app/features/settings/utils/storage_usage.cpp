#include "features/settings/utils/storage_usage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace lirune::storage_usage {

FileKind classify(const QString &path) {
    const QString p = path.toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".gif", ".webp"})
        if (p.endsWith(QLatin1String(ext))) return FileKind::image;
    for (const char *ext : {".mp4", ".mov", ".avi", ".mkv"})
        if (p.endsWith(QLatin1String(ext))) return FileKind::video;
    return FileKind::file;
}

QString formatSize(qint64 n) {
    constexpr qint64 kKb = 1024, kMb = 1024 * 1024, kGb = 1024LL * 1024 * 1024;
    if (n < kKb) return QString::number(n) + QStringLiteral(" B");
    if (n < kMb) return QString::number(double(n) / kKb, 'f', 1) + QStringLiteral(" KB");
    if (n < kGb) return QString::number(double(n) / kMb, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(n) / kGb, 'f', 2) + QStringLiteral(" GB");
}

namespace {
// Every regular file below `dir` (links neither followed nor counted).
template <typename Fn>
void forEachStorageFile(const QString &dir, Fn &&fn) {
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile()) continue;
        fn(info);
    }
}
} // namespace

qint64 folderSize(const QString &dir) {
    qint64 sum = 0;
    forEachStorageFile(dir, [&](const QFileInfo &f) { sum += f.size(); });
    return sum;
}

StorageInfo measure(const QString &documentsDir, const QString &temporaryDir) {
    StorageInfo s;
    forEachStorageFile(documentsDir, [&](const QFileInfo &f) {
        switch (classify(f.filePath())) {
        case FileKind::image: s.imageBytes += f.size(); break;
        case FileKind::video: s.videoBytes += f.size(); break;
        case FileKind::file: s.fileBytes += f.size(); break;
        }
    });
    s.totalBytes = s.imageBytes + s.videoBytes + s.fileBytes;
    s.cacheBytes = folderSize(temporaryDir);
    return s;
}

void clearFolder(const QString &temporaryDir) {
    if (temporaryDir.isEmpty()) return;
    const QDir dir(temporaryDir);
    if (!dir.exists()) return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink()) continue; // a link stays, and what it points to is never followed
        if (e.isDir()) QDir(e.filePath()).removeRecursively();
        else if (e.isFile()) QFile::remove(e.filePath());
    }
}

} // namespace lirune::storage_usage
