/*
 * Connects the session code to the stores that hold an account's data: the end-of-session drops,
 * the local database, the image caches and the preferences. The two clearing coroutines turn a
 * failed DbResult into an exception, so whoever awaits them must be ready to catch.
 */
#include "core/services/session/session_data.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/preferences.h"

#include <stdexcept>

namespace lirune::session {

void invalidateProviders(AppContainer &c) { endSession(c); }

QCoro::Task<void> clearLocalDatabase() {
    const DbResult<void> r = co_await localDatabase().clearAll();
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
}

QCoro::Task<void> clearImageCaches() {
    // Memory is emptied before the first suspension, so it is cleared even when the avatar cache
    // then fails.
    MemoryImageCache::instance().clear();
    MemoryImageCache::chatPictures().clear();
    const DbResult<void> r = co_await AvatarCacheManager::clearAll();
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
}

void prefetchAvatar(const QString &url) { AvatarCacheManager::prefetch(url); }

namespace {
// Nobody awaits this task, so it owns its copy of the url and logs a failure instead of throwing.
QCoro::Task<void> removeAvatar(QString url) {
    const DbResult<void> r = co_await AvatarCacheManager::removeFile(url);
    if (!r.ok()) LOG_LINE("Auth", QStringLiteral("Failed to remove avatar: ") + r.error());
}
} // namespace

void evictAvatar(const QString &url) { removeAvatar(url); }

QString cacheOwner() { return Preferences::instance().account(); }

void setCacheOwner(const QString &uuid) { Preferences::instance().setAccount(uuid); }

} // namespace lirune::session
