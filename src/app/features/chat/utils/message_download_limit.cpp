#include "features/chat/utils/message_download_limit.h"

#include "core/di/app_container.h"
#include "core/services/api/system_settings_service.h"

#include <algorithm>

namespace lirune::message_download_limit {

qint64 forMaxFileSize(qint64 maxFileSizeMb) {
    constexpr qint64 mib = 1024 * 1024;
    if (maxFileSizeMb <= 0) return kFloorBytes;
    if (maxFileSizeMb >= kCeilingBytes / mib) return kCeilingBytes;
    return std::max(kFloorBytes, maxFileSizeMb * mib);
}

QCoro::Task<qint64> current() {
    AppContainer *container = AppContainer::current();
    if (!container) co_return kFloorBytes;
    const SharedFuture<SystemSettings> settings = container->read(systemSettingsServiceProvider)->settings();
    const SystemSettings s = co_await settings;
    co_return forMaxFileSize(s.maxFileSize);
}

} // namespace lirune::message_download_limit
