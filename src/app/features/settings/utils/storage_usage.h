#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace lirune::storage_usage {

// One measurement of the space the application uses.
struct StorageInfo {
    qint64 totalBytes = 0; // images + videos + files, in the documents folder
    qint64 imageBytes = 0;
    qint64 videoBytes = 0;
    qint64 fileBytes = 0;
    qint64 cacheBytes = 0; // the temporary folder and the downloaded-image caches
    bool operator==(const StorageInfo &) const = default;
};

enum class FileKind { image, video, file };
// By the lower-cased end of the path: .jpg .jpeg .png .gif .webp images,
// .mp4 .mov .avi .mkv videos, anything else files.
FileKind classify(const QString &path);

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB", "1.00 GB".
QString formatSize(qint64 bytes);

// Regular files under `dir`, links not followed and not counted; a missing
// folder counts 0.
qint64 folderSize(const QString &dir);
// The documents folder split by kind, and the cache folders together. Walks
// the disk: run it off the UI thread.
StorageInfo measure(const QString &documentsDir, const QStringList &cacheDirs);

// Empties the temporary folder: its files and folders (with everything in
// them) go, symbolic links directly in it stay, and so do the paths in
// `inUse` (absolute, cleaned; a folder keeps all it holds), the folders
// holding them and downloads still on their way (names ending in ".part").
// A failing entry is skipped. Nothing outside `temporaryDir` is touched.
// Walks the disk: run it off the UI thread.
void clearFolder(const QString &temporaryDir, const QSet<QString> &inUse = {});

} // namespace lirune::storage_usage
