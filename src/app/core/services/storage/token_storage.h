#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace lirune {

// The access token and the signed-in user's id, kept across restarts in the
// system keychain only. Plain copies left by earlier versions in the
// preferences are read, moved into the keychain and removed; never written.
class TokenStorage {
public:
    static constexpr const char *kTokenKey = "auth_token";
    static constexpr const char *kUserIdKey = "user_id";

    static QCoro::Task<std::optional<QString>> getToken();
    static QCoro::Task<void> saveToken(QString token);
    static QCoro::Task<void> saveUserId(QString userId);
    // Removes both keychain entries and the session's preference keys; the
    // device id stays.
    static QCoro::Task<void> clear();
    // Moves plain copies of the credentials into the keychain (every start).
    static QCoro::Task<void> migrateFromPreferences();

private:
    static QCoro::Task<std::optional<QString>> _read();
    static QCoro::Task<void> _write(QString key, QString value);
    static QCoro::Task<void> _migrateKey(QString key);
};

} // namespace lirune
