#pragma once

#include "core/async/shared_future.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace lirune {

// Whole media files (videos) downloaded once and kept in the folder
// "media_cache" under the application's data folder, one file per URL, named
// by the SHA-1 of the URL without its query. Nothing here lists, limits or
// deletes files; the open-chat screen keeps files of its own in the folder.
class MediaFileCache {
public:
    static MediaFileCache &instance();
    ~MediaFileCache();

    // Resolves (creating) the folder. The start-up does not wait for it.
    QCoro::Task<void> warmup();
    // The local file of the URL, downloaded when it is not there yet; nothing
    // when the URL is empty or the download fails (the next call tries again).
    // Callers asking for the same file while it downloads share the download.
    QCoro::Task<std::optional<QString>> getOrDownload(QString url);
    // The local file of the URL when it is there (and not empty) and the folder
    // is already resolved; never downloads.
    std::optional<QString> cachedPathSync(const QString &url) const;

    QString _cacheDir();
    static QString _filenameFor(const QString &url);

    static constexpr qint64 kReceiveTimeoutMs = 60000;

private:
    MediaFileCache();
    QCoro::Task<std::optional<QString>> _download(QString url, QString target);

    std::optional<QString> _directory;
    // Downloads in progress, keyed by the target file: URLs that differ only
    // in their query share one file and so one download.
    QHash<QString, SharedFuture<std::optional<QString>>> _inFlight;
    // Owned by the application object, so that it goes before the process
    // ends (a manager outliving the application would hang in its destructor).
    QPointer<QNetworkAccessManager> _network;
};

} // namespace lirune
