#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/services/api/system_settings.h"

#include <QCoroTask>
#include <QSet>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;

// Fetches the backend's settings, keeps one copy in memory and one of at most
// 30 minutes' age in the preferences; answers built-in defaults when it has
// neither. Never fails its caller.
class SystemSettingsService {
public:
    static constexpr const char *kCacheKey = "system_settings_cache";
    static constexpr const char *kCacheTimeKey = "system_settings_cache_time";
    static constexpr qint64 kCacheMaxAgeMs = 30 * 60 * 1000;

    explicit SystemSettingsService(std::shared_ptr<ApiClient> client);

    QCoro::Task<SystemSettings> getSettings();
    // The number of contacts the server added; 0 on any failure.
    QCoro::Task<qint64> syncOfficialContacts();

    // One shared computation of getSettings for every reader (the settings,
    // official users and official chats of the running application). The
    // official sets are none (failed) when a list holds an element that is
    // not text; the settings themselves are unaffected.
    SharedFuture<SystemSettings> settings();
    SharedFuture<std::optional<QSet<QString>>> officialUsers();
    SharedFuture<std::optional<QSet<QString>>> officialChats();
    // Called when the settings that settings() answers change after it
    // answered: a fetch that failed left the defaults and a later one got
    // the server's settings. Readers then read settings() again.
    [[nodiscard]] Listeners<>::Subscription onChanged(std::function<void()> fn) { return _changed.add(std::move(fn)); }

private:
    std::optional<SystemSettings> _loadFromCache();
    void _saveToCache(const SystemSettings &s);
    void _publish(const SystemSettings &s);

    std::shared_ptr<ApiClient> _client;
    std::optional<SystemSettings> _memory;
    std::optional<Completer<SystemSettings>> _shared;
    std::optional<SystemSettings> _published; // what settings() answered last
    Listeners<> _changed;
    Lifetime _lifetime;
};

extern const Provider<SystemSettingsService> systemSettingsServiceProvider;

} // namespace lirune
