/*
 * Sends each avatar request to one shared file cache, built on first use, with the URL unchanged
 * as the key.
 */
#include "core/services/avatar_cache_manager.h"

#include "core/services/file_cache/file_cache_manager.h"

#include <QSet>

namespace lirune {

FileCacheManager &AvatarCacheManager::instance() {
    static FileCacheManager manager(FileCacheConfig{QString::fromLatin1(kCacheKey), kStalePeriodMs, kMaxFiles,
                                                    FileCacheConfig::MetadataStore::Database, 10});
    return manager;
}

QCoro::Task<void> AvatarCacheManager::prefetch(QString url) {
    if (url.isEmpty()) co_return;
    co_await instance().getSingleFile(url); // a failed prefetch is silent
}

// The set lives for one call, so repeats are dropped within a list but not between lists.
void AvatarCacheManager::prefetchUrls(const QStringList &urls) {
    QSet<QString> seen;
    for (const QString &url : urls) {
        if (url.isEmpty() || seen.contains(url)) continue;
        seen.insert(url);
        // The task is not awaited: it runs to its first suspension, then the loop moves on while
        // the download continues.
        prefetch(url);
    }
}

QCoro::Task<DbResult<void>> AvatarCacheManager::removeFile(QString url) {
    co_return co_await instance().removeFile(url);
}

QCoro::Task<DbResult<void>> AvatarCacheManager::clearAll() { co_return co_await instance().emptyCache(); }

} // namespace lirune
