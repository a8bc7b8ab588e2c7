/*
 * Builds one process-wide FileCacheManager from the header's constants on the first call and hands
 * that same object to each later caller.
 */
#include "core/services/chat_image_cache_manager.h"

#include "core/services/file_cache/file_cache_manager.h"

namespace lirune {

FileCacheManager &ChatImageCacheManager::_instance() {
    static FileCacheManager manager(FileCacheConfig{QString::fromLatin1(kCacheKey), kStalePeriodMs, kMaxFiles,
                                                    FileCacheConfig::MetadataStore::JsonFile,
                                                    kMaxConcurrentDownloads});
    return manager;
}

} // namespace lirune
