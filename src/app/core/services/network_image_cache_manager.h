#pragma once

namespace lirune {

class FileCacheManager;

// The downloaded-file cache behind the network pictures of the feed and post
// pages: "network_image_cache", files unused for 30 days go, at most 200
// files, metadata in the default database store. It survives logout.
class NetworkImageCacheManager {
public:
    static constexpr const char *kCacheKey = "network_image_cache";
    static constexpr long long kStalePeriodMs = 30LL * 24 * 3600 * 1000;
    static constexpr int kMaxFiles = 200;

    static FileCacheManager &instance();

private:
    NetworkImageCacheManager() = delete;
};

} // namespace lirune
