#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "core/services/file_cache/download_limiter.h"
#include "core/services/storage/db_result.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace lirune {

class CacheInfoStore;

struct FileCacheConfig {
    enum class MetadataStore { Database, JsonFile };

    QString cacheKey;               // name of the folder and of the store
    qint64 stalePeriodMs = 0;       // a file is fresh this long after its download; unused this long, it goes
    int maxNrOfCacheObjects = 200;  // beyond this, the least recently used files go
    MetadataStore store = MetadataStore::Database;
    int maxConcurrentDownloads = 10;
};

// A cache of downloaded files with age and count limits: files in the folder
// <cache location>/<cacheKey>, what is known of them in a metadata store
// (<cacheKey>.db or <cacheKey>.json next to the folder). Times come from the
// scheduler. Downloads are plain GETs (see downloadToFile); one per URL at a
// time, each into a file of its own, at most maxConcurrentDownloads together.
class FileCacheManager {
public:
    explicit FileCacheManager(FileCacheConfig config, QString baseDirectory = QString());
    ~FileCacheManager();
    FileCacheManager(const FileCacheManager &) = delete;
    FileCacheManager &operator=(const FileCacheManager &) = delete;

    const FileCacheConfig &config() const { return _config; }
    QString directory() const { return _directory; }

    // The local file for the URL (the key; a server path is fetched from the
    // API host). A fresh copy is answered at once; a stale one is answered and
    // downloaded again in the background; a missing one is downloaded. Nothing
    // when that fails.
    QCoro::Task<std::optional<QString>> getSingleFile(QString url);
    // The URL's picture at most `maxWidth` pixels wide: a narrower download is
    // answered as it is; a wider one is scaled down once (off the event loop)
    // into a copy that this cache keeps under "resized_w<maxWidth>_" + URL,
    // and the downloaded original is removed. Nothing when the download fails.
    QCoro::Task<std::optional<QString>> getImageFileWithin(QString url, int maxWidth);
    // Removes the URL's file and what the store knows of it.
    QCoro::Task<DbResult<void>> removeFile(QString url);
    // Removes every file and the whole store.
    QCoro::Task<DbResult<void>> emptyCache();
    // Drops files unused for longer than the stale period, then the least
    // recently used ones beyond the count limit. Runs after each new file.
    QCoro::Task<void> cleanup();

    const DownloadLimiter &limiter() const { return _limiter; }

    static constexpr qint64 kReceiveTimeoutMs = 60000;

private:
    QCoro::Task<std::optional<QString>> fetch(QString url);
    QCoro::Task<std::optional<QString>> download(QString url);
    QCoro::Task<std::optional<QString>> scaleWithin(QString url, QString key, int maxWidth);
    QString newFileNameFor(const QString &url) const;

    FileCacheConfig _config;
    QString _directory;
    std::unique_ptr<CacheInfoStore> _store;
    // Owned by the application object, so that it goes before the process
    // ends (a manager outliving the application would hang in its destructor).
    QPointer<QNetworkAccessManager> _network;
    DownloadLimiter _limiter;
    QHash<QString, SharedFuture<std::optional<QString>>> _inFlight; // one download per URL (and so per file), one scaling per copy
    bool _cleaning = false;
    bool _cleanAgain = false;
    Lifetime _lifetime;
};

} // namespace lirune
