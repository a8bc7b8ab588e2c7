#include "core/services/file_cache/file_cache_manager.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/services/app_network_manager.h"
#include "core/services/file_cache/cache_file_name.h"
#include "core/services/file_cache/file_download.h"
#include "core/services/file_cache/json_cache_info_store.h"
#include "core/services/file_cache/sqlite_cache_info_store.h"
#include "core/utils/hash.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace lirune {
namespace {

// Deletes files off the GUI thread; answers the ones that could not be deleted.
QFuture<QStringList> deleteFiles(QStringList paths) {
    return QtConcurrent::run([paths] {
        QStringList failed;
        for (const QString &p : paths) {
            if (QFile::exists(p) && !QFile::remove(p)) failed << p;
        }
        return failed;
    });
}

QString downloadUrlFor(const QString &key) {
    if (key.startsWith(QLatin1String("http://")) || key.startsWith(QLatin1String("https://"))) return key;
    return ApiConfig::getMediaUrl(key);
}

} // namespace

FileCacheManager::FileCacheManager(FileCacheConfig config, QString baseDirectory)
    : _config(std::move(config)), _limiter(_config.maxConcurrentDownloads) {
    if (baseDirectory.isEmpty()) baseDirectory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    _directory = baseDirectory + QLatin1Char('/') + _config.cacheKey;
    QDir().mkpath(_directory);
    if (_config.store == FileCacheConfig::MetadataStore::JsonFile) {
        _store = std::make_unique<JsonCacheInfoStore>(baseDirectory + QLatin1Char('/') + _config.cacheKey +
                                                      QStringLiteral(".json"));
    } else {
        _store = std::make_unique<SqliteCacheInfoStore>(baseDirectory + QLatin1Char('/') + _config.cacheKey +
                                                        QStringLiteral(".db"));
    }
}

FileCacheManager::~FileCacheManager() {
    _lifetime.end();
    // Downloads waiting for a place end now (they see the ended lifetime).
    _limiter.cancelWaiting();
    if (_network) {
        // Replies deleted with their manager would never resume their coroutines.
        for (QNetworkReply *r : _network->findChildren<QNetworkReply *>()) r->abort();
        delete _network.data();
    }
}

QString FileCacheManager::newFileNameFor(const QString &url) const {
    return uuidV4() + QLatin1Char('.') + cacheFileExtension(urlWithoutQuery(url));
}

QCoro::Task<std::optional<QString>> FileCacheManager::getSingleFile(QString url) {
    if (url.isEmpty()) co_return std::nullopt;
    auto alive = _lifetime.guard();
    const DbResult<std::optional<CacheObject>> known = co_await _store->get(url);
    if (!alive) co_return std::nullopt;
    if (known.ok() && known.value()) {
        CacheObject object = *known.value();
        const QString path = _directory + QLatin1Char('/') + object.relativePath;
        const QFileInfo info(path);
        if (info.exists() && info.size() > 0) {
            const Timestamp now = scheduler().now();
            object.touched = now;
            _store->put(object);
            if (object.validTill <= now) fetch(url); // refresh in the background; the old copy serves meanwhile
            co_return path;
        }
    }
    co_return co_await fetch(url);
}

QCoro::Task<std::optional<QString>> FileCacheManager::getImageFileWithin(QString url, int maxWidth) {
    if (url.isEmpty()) co_return std::nullopt;
    auto alive = _lifetime.guard();
    const QString key = QStringLiteral("resized_w%1_").arg(maxWidth) + url;
    const DbResult<std::optional<CacheObject>> known = co_await _store->get(key);
    if (!alive) co_return std::nullopt;
    if (known.ok() && known.value()) {
        CacheObject object = *known.value();
        const QString path = _directory + QLatin1Char('/') + object.relativePath;
        if (QFileInfo(path).size() > 0) {
            object.touched = scheduler().now();
            _store->put(object);
            co_return path;
        }
    }
    // One scaling per key at a time: a second caller waits for the first's
    // copy instead of reading an original that the first removes.
    if (auto running = _inFlight.constFind(key); running != _inFlight.constEnd()) {
        const SharedFuture<std::optional<QString>> shared = *running;
        co_return co_await shared;
    }
    Completer<std::optional<QString>> completer;
    _inFlight.insert(key, completer.future());
    const std::optional<QString> result = co_await scaleWithin(url, key, maxWidth);
    if (alive) _inFlight.remove(key);
    completer.complete(result);
    co_return result;
}

QCoro::Task<std::optional<QString>> FileCacheManager::scaleWithin(QString url, QString key, int maxWidth) {
    auto alive = _lifetime.guard();
    const std::optional<QString> original = co_await getSingleFile(url);
    if (!alive || !original) co_return original;
    const QString fileName = newFileNameFor(url);
    const QString target = _directory + QLatin1Char('/') + fileName;
    // Written only when the picture is wider than maxWidth and could be scaled.
    auto scaling = QtConcurrent::run([source = *original, target, maxWidth] {
        QImageReader reader(source);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() <= maxWidth) return false;
        reader.setScaledSize(QSize(maxWidth, std::max(1, int(std::lround(double(size.height()) * maxWidth / size.width())))));
        const QImage scaled = reader.read();
        return !scaled.isNull() && scaled.save(target);
    });
    const bool scaled = co_await scaling;
    if (!alive || !scaled) co_return original;
    const Timestamp now = scheduler().now();
    const CacheObject object{key, fileName, now + _config.stalePeriodMs * 1000, now, QFileInfo(target).size()};
    const DbResult<void> stored = co_await _store->put(object);
    if (!alive) co_return std::nullopt;
    if (!stored.ok()) {
        LOG_LINE("FileCache", QStringLiteral("Cannot record %1: %2").arg(fileName, stored.error()));
        deleteFiles(QStringList{target}); // not known to the store: it would never go
        co_return original;
    }
    // Only the narrower copy stays: the original goes with its record.
    const DbResult<void> removed = co_await removeFile(url);
    if (alive && !removed.ok())
        LOG_LINE("FileCache", QStringLiteral("Cannot drop the original of %1: %2").arg(fileName, removed.error()));
    co_return target;
}

QCoro::Task<std::optional<QString>> FileCacheManager::fetch(QString url) {
    auto running = _inFlight.constFind(url);
    if (running != _inFlight.constEnd()) {
        const SharedFuture<std::optional<QString>> shared = *running;
        co_return co_await shared;
    }
    auto alive = _lifetime.guard();
    Completer<std::optional<QString>> completer;
    _inFlight.insert(url, completer.future());
    const std::optional<QString> result = co_await download(url);
    if (alive) _inFlight.remove(url);
    completer.complete(result);
    co_return result;
}

QCoro::Task<std::optional<QString>> FileCacheManager::download(QString url) {
    auto alive = _lifetime.guard();
    const bool placed = co_await _limiter.acquire();
    if (!alive || !placed) co_return std::nullopt;
    if (QCoreApplication::closingDown()) {
        // The application object is going and the network manager with it
        // (its replies, deleted, end the downloads they carried): no new request.
        _limiter.release();
        co_return std::nullopt;
    }
    if (!_network) _network = newAppNetworkManager();
    // Every download gets a file name of its own, so a file that a clean-up
    // or a removal is deleting is never the one just downloaded.
    const QString fileName = newFileNameFor(url);
    const QString target = _directory + QLatin1Char('/') + fileName;
    const QString from = downloadUrlFor(url);
    const DownloadOutcome outcome = co_await downloadToFile(_network.data(), from, target, kReceiveTimeoutMs);
    if (!alive) co_return std::nullopt;
    _limiter.release();
    if (!outcome.ok) {
        if (!outcome.error.isEmpty()) LOG_LINE("FileCache", QStringLiteral("download error: ") + outcome.error);
        co_return std::nullopt;
    }
    const DbResult<std::optional<CacheObject>> previous = co_await _store->get(url);
    if (!alive) co_return std::nullopt;
    const Timestamp now = scheduler().now();
    const CacheObject object{url, fileName, now + _config.stalePeriodMs * 1000, now, QFileInfo(target).size()};
    const DbResult<void> stored = co_await _store->put(object);
    if (!alive) co_return std::nullopt;
    if (!stored.ok()) LOG_LINE("FileCache", QStringLiteral("Cannot record %1: %2").arg(fileName, stored.error()));
    if (previous.ok() && previous.value() && previous.value()->relativePath != fileName) {
        const QStringList old{_directory + QLatin1Char('/') + previous.value()->relativePath};
        deleteFiles(old); // the copy this one replaces
    }
    cleanup();
    co_return target;
}

QCoro::Task<void> FileCacheManager::cleanup() {
    if (_cleaning) {
        _cleanAgain = true;
        co_return;
    }
    _cleaning = true;
    auto alive = _lifetime.guard();
    do {
        _cleanAgain = false;
        const DbResult<QList<CacheObject>> all = co_await _store->all();
        if (!alive) co_return;
        if (!all.ok()) break;
        QList<CacheObject> objects = all.value();
        std::sort(objects.begin(), objects.end(),
                  [](const CacheObject &a, const CacheObject &b) { return a.touched > b.touched; });
        const Timestamp unusedSince = scheduler().now() + (-_config.stalePeriodMs * 1000);
        QList<CacheObject> evicted;
        QStringList paths;
        int kept = 0;
        for (const CacheObject &o : objects) {
            // Files being downloaded again stay until their new copy is recorded.
            if (_inFlight.contains(o.key)) {
                ++kept;
                continue;
            }
            if (o.touched < unusedSince || kept >= _config.maxNrOfCacheObjects) {
                evicted << o;
                paths << _directory + QLatin1Char('/') + o.relativePath;
            } else {
                ++kept;
            }
        }
        if (evicted.isEmpty()) continue;
        co_await _store->removeIfUnchanged(evicted);
        if (!alive) co_return;
        co_await deleteFiles(paths);
        if (!alive) co_return;
    } while (_cleanAgain);
    _cleaning = false;
}

QCoro::Task<DbResult<void>> FileCacheManager::removeFile(QString url) {
    auto alive = _lifetime.guard();
    // A download of the URL that is finishing would record its file after the
    // removal and bring the entry back: it ends first.
    if (auto running = _inFlight.constFind(url); running != _inFlight.constEnd()) {
        const SharedFuture<std::optional<QString>> download = *running;
        co_await download;
        if (!alive) co_return DbResult<void>::failure(QStringLiteral("Cache closed"));
    }
    const DbResult<std::optional<CacheObject>> known = co_await _store->get(url);
    if (!alive) co_return DbResult<void>::failure(QStringLiteral("Cache closed"));
    if (!known.ok()) co_return DbResult<void>::failure(known.error());
    if (!known.value()) co_return DbResult<void>::success();
    // No braced temporaries inside co_await: GCC 12 destroys them twice.
    const QStringList keys{url};
    const DbResult<void> removed = co_await _store->remove(keys);
    if (!alive) co_return DbResult<void>::failure(QStringLiteral("Cache closed"));
    if (!removed.ok()) co_return removed;
    const QStringList paths{_directory + QLatin1Char('/') + known.value()->relativePath};
    const QStringList failed = co_await deleteFiles(paths);
    if (!failed.isEmpty()) co_return DbResult<void>::failure(QStringLiteral("Cannot delete ") + failed.join(u", "));
    co_return DbResult<void>::success();
}

QCoro::Task<DbResult<void>> FileCacheManager::emptyCache() {
    auto alive = _lifetime.guard();
    const DbResult<void> cleared = co_await _store->clear();
    if (!alive) co_return DbResult<void>::failure(QStringLiteral("Cache closed"));
    if (!cleared.ok()) co_return cleared;
    QStringList paths;
    const QDir dir(_directory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Downloads in flight keep their temporary files; they finish into an empty cache.
        if (name.endsWith(QLatin1String(".tmp"))) continue;
        paths << dir.filePath(name);
    }
    const QStringList failed = co_await deleteFiles(paths);
    if (!failed.isEmpty()) co_return DbResult<void>::failure(QStringLiteral("Cannot delete ") + failed.join(u", "));
    co_return DbResult<void>::success();
}

} // namespace lirune
