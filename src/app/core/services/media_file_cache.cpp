/*
 * Turns a URL into a path in the cache folder, answers from the disk when a non-empty file is
 * there and downloads it otherwise. The folder is resolved once and remembered, and the network
 * manager is made at the first download. A running download publishes its future in _inFlight,
 * where later callers find it; that hash has no lock, so calls must stay on one thread.
 */
#include "core/services/media_file_cache.h"

#include "core/log/log.h"
#include "core/services/app_network_manager.h"
#include "core/services/file_cache/cache_file_name.h"
#include "core/services/file_cache/file_download.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

namespace lirune {

MediaFileCache &MediaFileCache::instance() {
    static MediaFileCache cache;
    return cache;
}

MediaFileCache::MediaFileCache() = default;

MediaFileCache::~MediaFileCache() {
    // The QPointer is null when the application has already deleted the manager, so it is not
    // deleted twice.
    if (_network) {
        // Replies deleted with their manager would never resume their coroutines.
        for (QNetworkReply *r : _network->findChildren<QNetworkReply *>()) r->abort();
        delete _network.data();
    }
}

QString MediaFileCache::_cacheDir() {
    if (_directory) return *_directory;
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/media_cache");
    QDir().mkpath(dir);
    _directory = dir;
    return dir;
}

QCoro::Task<void> MediaFileCache::warmup() {
    _cacheDir();
    co_return;
}

QString MediaFileCache::_filenameFor(const QString &url) { return cacheFileNameForUrl(url); }

std::optional<QString> MediaFileCache::cachedPathSync(const QString &url) const {
    if (!_directory || url.isEmpty()) return std::nullopt;
    const QString path = *_directory + QLatin1Char('/') + _filenameFor(url);
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0) return path;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> MediaFileCache::getOrDownload(QString url) {
    if (url.isEmpty()) co_return std::nullopt;
    const QString target = _cacheDir() + QLatin1Char('/') + _filenameFor(url);
    const QFileInfo info(target);
    if (info.exists() && info.size() > 0) co_return target;

    auto running = _inFlight.constFind(target);
    if (running != _inFlight.constEnd()) {
        // Copied out of the hash because the running call removes the entry before it completes
        // the future.
        const SharedFuture<std::optional<QString>> shared = *running;
        co_return co_await shared;
    }

    Completer<std::optional<QString>> completer;
    // No suspension lies between the lookup and this insert, so two calls cannot both start the
    // same download.
    _inFlight.insert(target, completer.future());
    const std::optional<QString> result = co_await _download(url, target);
    // Removed before completing, so a waiter that calls again after a failure starts a fresh
    // download.
    _inFlight.remove(target);
    completer.complete(result);
    co_return result;
}

QCoro::Task<std::optional<QString>> MediaFileCache::_download(QString url, QString target) {
    if (!_network) _network = newAppNetworkManager();
    const DownloadOutcome outcome = co_await downloadToFile(_network.data(), url, target, kReceiveTimeoutMs);
    if (outcome.ok) co_return target;
    // An HTTP answer such as 404 leaves the error empty, so it gives nothing without a log line.
    if (!outcome.error.isEmpty()) LOG_LINE("MediaFileCache", QStringLiteral("download error: ") + outcome.error);
    co_return std::nullopt;
}

} // namespace lirune
