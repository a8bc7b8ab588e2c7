#pragma once

namespace lirune {

class FileCacheManager;

// The downloaded-file cache behind the network images of chat messages:
// "chat_image_cache_v1", files unused for 180 days go, at most 5000 files,
// metadata in a JSON file named "chat_image_cache_v1", at most 10 downloads
// at a time. It survives logout. Message pictures are kept at most
// kMaxPictureWidth wide (getImageFileWithin): no original stays beside them.
class ChatImageCacheManager {
public:
    static constexpr const char *kCacheKey = "chat_image_cache_v1";
    static constexpr long long kStalePeriodMs = 180LL * 24 * 3600 * 1000;
    static constexpr int kMaxFiles = 5000;
    static constexpr int kMaxConcurrentDownloads = 10;
    static constexpr int kMaxPictureWidth = 1080;

    // The manager the message bubbles hand to their network images.
    static FileCacheManager &_instance();

private:
    ChatImageCacheManager() = delete;
};

} // namespace lirune
