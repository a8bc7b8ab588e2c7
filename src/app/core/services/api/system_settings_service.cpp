/*
 * Answers the settings from memory, then from the preferences, then from the server, and shares
 * one result among the readers of settings(). A successful fetch fills memory and cache and then
 * goes through _publish, which replaces the shared answer and notifies listeners if it differs.
 * officialUsers and officialChats are derived from that same shared answer.
 */
#include "core/services/api/system_settings_service.h"

#include "core/async/scheduler.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/storage/preferences.h"

namespace lirune {

const Provider<SystemSettingsService> systemSettingsServiceProvider{
    "systemSettingsServiceProvider",
    [](AppContainer &c) { return std::make_shared<SystemSettingsService>(c.read(apiClientProvider)); }};

SystemSettingsService::SystemSettingsService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

std::optional<SystemSettings> SystemSettingsService::_loadFromCache() {
    Preferences &prefs = Preferences::instance();
    const qint64 written = prefs.getInt(QString::fromLatin1(kCacheTimeKey)).value_or(0);
    // The limit is 30 * 60 * 1000 = 1,800,000 ms: a copy of exactly that age is still used, one a
    // millisecond older is not.
    const qint64 age = scheduler().nowMs() - written;
    // A cache without a time, older than 30 minutes, or "from the future"
    // (the clock went back) is stale.
    if (written == 0 || age < 0 || age > kCacheMaxAgeMs) return std::nullopt;
    const auto text = prefs.getString(QString::fromLatin1(kCacheKey));
    if (!text) return std::nullopt;
    // A cache that cannot be read counts as absent, so getSettings goes on to the server and a
    // successful fetch overwrites it.
    try {
        const auto doc = parseJson(*text);
        if (!doc) throw JsonReadError("cache is not JSON");
        return SystemSettings::fromJson(*doc);
    } catch (const std::exception &e) {
        LOG_LINE("SystemSettings", QStringLiteral("Error loading from cache: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void SystemSettingsService::_saveToCache(const SystemSettings &s) {
    Preferences &prefs = Preferences::instance();
    // With the time written last, a stop between the two calls leaves new text with an old time,
    // not old text that looks fresh.
    prefs.setString(QString::fromLatin1(kCacheKey), toJsonText(s.toJson()));
    prefs.setInt(QString::fromLatin1(kCacheTimeKey), scheduler().nowMs());
}

QCoro::Task<SystemSettings> SystemSettingsService::getSettings() {
    // A copy: co_return of the member itself would move it out.
    if (_memory) co_return SystemSettings(*_memory);
    if (auto cached = _loadFromCache()) {
        // The age limit is not applied to _memory: once set, it answers every later call on this
        // object.
        _memory = cached;
        co_return *cached;
    }
    auto alive = _lifetime.guard();
    const ApiResponse<Json> r = co_await _client->get(QStringLiteral("/app/settings"));
    // The service may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!alive) co_return SystemSettings{};
    if (r.code == 0 && r.data) {
        try {
            SystemSettings s = SystemSettings::fromJson(*r.data);
            _memory = s;
            _saveToCache(s);
            _publish(s);
            co_return s;
        } catch (const std::exception &e) {
            LOG_LINE("SystemSettings", QStringLiteral("Error fetching settings: ") + QString::fromUtf8(e.what()));
        }
    }
    // Defaults are not stored, so the next call asks the server again. _memory is looked at once
    // more because another call may have filled it during the wait.
    co_return _memory ? *_memory : SystemSettings{};
}

QCoro::Task<qint64> SystemSettingsService::syncOfficialContacts() {
    const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/user-settings/sync-official-contacts"));
    if (r.code != 0 || !r.data) co_return 0;
    try {
        co_return JsonReader(*r.data).integer("added", 0);
    } catch (const std::exception &e) {
        LOG_LINE("SystemSettings", QStringLiteral("Error syncing official contacts: ") + QString::fromUtf8(e.what()));
        co_return 0;
    }
}

// While the first shared computation is still running this does nothing, because that computation
// completes _shared itself with the result of its getSettings call.
void SystemSettingsService::_publish(const SystemSettings &s) {
    // Only settings() that already answered something else changes.
    if (!_shared || !_shared->isCompleted() || !_published || _published->toJson() == s.toJson()) return;
    _published = s;
    // Futures handed out earlier keep their old answer, so a new completer is needed. It is
    // completed before the notification, so a listener that calls settings() gets the new value.
    _shared.emplace();
    _shared->complete(s);
    _changed.notify();
}

SharedFuture<SystemSettings> SystemSettingsService::settings() {
    if (!_shared) {
        // Set before the coroutine starts, because getSettings can finish without waiting and the
        // completer must already exist then. A second reader during the fetch also finds it and
        // starts no other fetch.
        _shared.emplace();
        auto alive = _lifetime.guard();
        // self and the guard are parameters, not captures: parameters live in the coroutine's
        // frame, while captures would die with this temporary lambda.
        [](SystemSettingsService *self, Lifetime::Guard alive) -> QCoro::Task<void> {
            SystemSettings s = co_await self->getSettings();
            if (!alive) co_return;
            // Remembered before completing, as the value _publish compares later settings with.
            if (!self->_published) self->_published = s;
            self->_shared->complete(std::move(s));
        }(this, alive);
    }
    return _shared->future();
}

SharedFuture<std::optional<QSet<QString>>> SystemSettingsService::officialUsers() {
    Completer<std::optional<QSet<QString>>> c;
    // The set belongs to the answer settings() gives at this moment; after a change the caller has
    // to ask again.
    settings().then([c](const SystemSettings &s) mutable { c.complete(s.officialUserIds()); });
    return c.future();
}

SharedFuture<std::optional<QSet<QString>>> SystemSettingsService::officialChats() {
    Completer<std::optional<QSet<QString>>> c;
    settings().then([c](const SystemSettings &s) mutable { c.complete(s.officialChatIds()); });
    return c.future();
}

} // namespace lirune
