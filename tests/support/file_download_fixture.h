#pragma once

// What the file download tests share: a desktop that records the files handed
// to it, and the bytes of files on disk.
#include "core/platform/file_opener.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace lirune::test {

// Records the files handed to the desktop; opening answers `canOpen`.
class RecordingFileOpener final : public platform::FileOpener {
public:
    bool openFile(QString path) override {
        opened << path;
        return canOpen;
    }
    bool showInFolder(QString path) override {
        shown << path;
        return true;
    }
    bool openWebUrl(const QUrl &) override { return false; }
    QStringList opened;
    QStringList shown;
    bool canOpen = true;
};

// The whole file at `path`; empty when it cannot be read.
inline QByteArray readFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` to `path`, making its folder first.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace lirune::test
