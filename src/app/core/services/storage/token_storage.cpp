#include "core/services/storage/token_storage.h"

#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/platform/secure_store.h"
#include "core/services/storage/preferences.h"

namespace lirune {
namespace {

platform::SecureStore *secureStore() { return platform::registry().get<platform::SecureStore>(); }

QCoro::Task<platform::SecureReadResult> secureRead(const QString &key) {
    if (auto *s = secureStore()) co_return co_await s->read(key);
    co_return platform::SecureReadResult{false, std::nullopt, QStringLiteral("no keychain available")};
}

QCoro::Task<platform::SecureWriteResult> secureWrite(const QString &key, const QString &value) {
    if (auto *s = secureStore()) co_return co_await s->write(key, value);
    co_return platform::SecureWriteResult{false, QStringLiteral("no keychain available")};
}

QCoro::Task<platform::SecureWriteResult> secureRemove(const QString &key) {
    if (auto *s = secureStore()) co_return co_await s->remove(key);
    co_return platform::SecureWriteResult{false, QStringLiteral("no keychain available")};
}

const QString kToken = QString::fromLatin1(TokenStorage::kTokenKey);
const QString kUserId = QString::fromLatin1(TokenStorage::kUserIdKey);

} // namespace

QCoro::Task<std::optional<QString>> TokenStorage::getToken() { co_return co_await _read(); }

QCoro::Task<std::optional<QString>> TokenStorage::_read() {
    const platform::SecureReadResult r = co_await secureRead(kToken);
    if (r.ok && r.value) co_return r.value;
    if (!r.ok) LOG_LINE("TokenStorage", QStringLiteral("secure read failed, fallback to prefs: ") + r.error);
    co_return Preferences::instance().getString(kToken);
}

QCoro::Task<void> TokenStorage::_write(QString key, QString value) {
    const platform::SecureWriteResult r = co_await secureWrite(key, value);
    // A refused write stores nothing anywhere else: the session then lasts
    // as long as the process.
    if (!r.ok) LOG_LINE("TokenStorage", QStringLiteral("secure write of %1 failed: %2").arg(key, r.error));
}

QCoro::Task<void> TokenStorage::saveToken(QString token) { co_await _write(kToken, std::move(token)); }

QCoro::Task<void> TokenStorage::saveUserId(QString userId) { co_await _write(kUserId, std::move(userId)); }

QCoro::Task<void> TokenStorage::clear() {
    // Both deletions start before either is awaited.
    auto tokenRemoval = secureRemove(kToken);
    auto userRemoval = secureRemove(kUserId);
    const platform::SecureWriteResult a = co_await tokenRemoval;
    const platform::SecureWriteResult b = co_await userRemoval;
    if (!a.ok) LOG_LINE("TokenStorage", QStringLiteral("secure clear failed: ") + a.error);
    if (!b.ok) LOG_LINE("TokenStorage", QStringLiteral("secure clear failed: ") + b.error);
    Preferences &prefs = Preferences::instance();
    for (const char *key : {kTokenKey, kUserIdKey, "moment_notification_last_read", "recent_emojis"}) {
        prefs.remove(QString::fromLatin1(key));
    }
}

QCoro::Task<void> TokenStorage::migrateFromPreferences() {
    auto token = _migrateKey(kToken);
    auto user = _migrateKey(kUserId);
    co_await token;
    co_await user;
}

QCoro::Task<void> TokenStorage::_migrateKey(QString key) {
    Preferences &prefs = Preferences::instance();
    const std::optional<QString> plain = prefs.getString(key);
    if (!plain || plain->isEmpty()) co_return;
    const platform::SecureReadResult stored = co_await secureRead(key);
    if (stored.ok && stored.value && !stored.value->isEmpty()) {
        prefs.remove(key); // the keychain value wins
        co_return;
    }
    if (!stored.ok) {
        LOG_LINE("TokenStorage", QStringLiteral("Migration error: ") + stored.error);
        co_return;
    }
    const platform::SecureWriteResult w = co_await secureWrite(key, *plain);
    if (!w.ok) {
        // Keep the plain copy for the next start's migration.
        LOG_LINE("TokenStorage", QStringLiteral("Migration error: ") + w.error);
        co_return;
    }
    prefs.remove(key);
}

} // namespace lirune
