#pragma once

#include "core/services/storage/db_result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace lirune {

class FileCacheManager;

// The cache of avatar images: "avatarCache", files unused for 30 days go,
// at most 500 files, metadata in the default database store. The URL given
// is the key as it is: a server path and its absolute URL are two keys.
// Emptied at logout.
class AvatarCacheManager {
public:
    static constexpr const char *kCacheKey = "avatarCache";
    static constexpr qint64 kStalePeriodMs = 30LL * 24 * 3600 * 1000;
    static constexpr int kMaxFiles = 500;

    // The manager, for readers that take files from it directly.
    static FileCacheManager &instance();

    // Gets the URL's file into the cache unless a fresh copy is there. Never fails.
    static QCoro::Task<void> prefetch(QString url);
    // Starts the prefetch of each distinct, non-empty URL (first occurrence
    // order) and returns at once.
    static void prefetchUrls(const QStringList &urls);
    // Completes when the URL's entry is gone; a failure reaches the caller.
    static QCoro::Task<DbResult<void>> removeFile(QString url);
    // Completes when the cache is empty; a failure reaches the caller.
    static QCoro::Task<DbResult<void>> clearAll();

private:
    AvatarCacheManager() = delete;
};

} // namespace lirune
