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

StorageInfo measure(const QString &documentsDir, const QStringList &cacheDirs) {
    StorageInfo s;
    forEachStorageFile(documentsDir, [&](const QFileInfo &f) {
        switch (classify(f.filePath())) {
        case FileKind::image: s.imageBytes += f.size(); break;
        case FileKind::video: s.videoBytes += f.size(); break;
        case FileKind::file: s.fileBytes += f.size(); break;
        }
    });
    s.totalBytes = s.imageBytes + s.videoBytes + s.fileBytes;
    for (const QString &dir : cacheDirs) s.cacheBytes += folderSize(dir);
    return s;
}

namespace {
bool keptByName(const QFileInfo &e) { return e.fileName().endsWith(QLatin1String(".part")); }

// Removes what `dir` holds except what is kept; true when nothing is left.
bool clearEntries(const QString &dir, const QSet<QString> &inUse, bool top) {
    bool empty = true;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        const QString path = QDir::cleanPath(e.absoluteFilePath());
        // A link directly in the folder stays; what it points to is never followed.
        if ((top && e.isSymLink()) || inUse.contains(path) || keptByName(e)) {
            empty = false;
            continue;
        }
        if (e.isDir() && !e.isSymLink()) {
            if (clearEntries(path, inUse, false)) QDir().rmdir(path);
            else empty = false;
        } else if (!QFile::remove(path)) {
            empty = false;
        }
    }
    return empty;
}
} // namespace

void clearFolder(const QString &temporaryDir, const QSet<QString> &inUse) {
    if (temporaryDir.isEmpty() || !QFileInfo(temporaryDir).isDir()) return;
    clearEntries(QDir::cleanPath(QFileInfo(temporaryDir).absoluteFilePath()), inUse, true);
}

} // namespace lirune::storage_usage
