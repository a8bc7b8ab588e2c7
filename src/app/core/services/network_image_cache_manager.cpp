/*
 * Builds the one file cache manager for network pictures at the first call and returns that same
 * object afterwards.
 */
#include "core/services/network_image_cache_manager.h"

#include "core/services/file_cache/file_cache_manager.h"

namespace lirune {

FileCacheManager &NetworkImageCacheManager::instance() {
    static FileCacheManager manager(
        FileCacheConfig{QString::fromLatin1(kCacheKey), kStalePeriodMs, kMaxFiles, FileCacheConfig::MetadataStore::Database});
    return manager;
}

} // namespace lirune
