#include "core/services/storage/preference_keys.h"

#include <QString>

namespace lirune::preference_keys {
namespace {

struct Rule {
    QLatin1String name;
    bool prefix; // the rule covers every key that starts with name
    Scope scope;
};

constexpr Scope kDevice = Scope::device;
constexpr Scope kAccount = Scope::account;

// Every key the application stores. The device keeps what describes the
// installation and what is the same whoever is signed in; everything else
// belongs to the signed-in account. A key missing here is an account's.
constexpr Rule kRules[] = {
    // Window geometry and the sidebar width.
    {QLatin1String("window_width"), false, kDevice},
    {QLatin1String("window_height"), false, kDevice},
    {QLatin1String("window_x"), false, kDevice},
    {QLatin1String("window_y"), false, kDevice},
    {QLatin1String("window_maximized"), false, kDevice},
    {QLatin1String("sidebar_width"), false, kDevice},
    // Interface language and theme.
    {QLatin1String("app_language"), false, kDevice},
    {QLatin1String("theme_mode"), false, kDevice},
    // The device's identity (its name is asked of the system each run).
    {QLatin1String("app_device_id"), false, kDevice},
    // Whose data this device holds.
    {QLatin1String(kAccountOwner), false, kDevice},
    // Plain credential copies of earlier versions, moved to the keychain at
    // start before anyone is signed in.
    {QLatin1String("auth_token"), false, kDevice},
    {QLatin1String("user_id"), false, kDevice},
    // Texts waiting to be sent: each entry names its sender, and only the
    // signed-in sender's entries are ever sent.
    {QLatin1String("offline_message_queue"), false, kDevice},
    // The server's application-wide settings, the same for every account.
    {QLatin1String("system_settings_cache"), false, kDevice},
    {QLatin1String("system_settings_cache_time"), false, kDevice},

    // The account's (listed to be found; an unlisted key is one too).
    {QLatin1String("privacy_"), true, kAccount},
    {QLatin1String("app_lock_passcode_hash"), false, kAccount},
    {QLatin1String("two_step_password_hash"), false, kAccount},
    {QLatin1String("two_step_password_hint"), false, kAccount},
    {QLatin1String("chat_bg_"), true, kAccount},
    {QLatin1String("bubble_"), true, kAccount},
    {QLatin1String("msg_"), true, kAccount},
    {QLatin1String("notification_"), true, kAccount},
    {QLatin1String("storage_"), true, kAccount},
    {QLatin1String("recent_emojis"), false, kAccount},
    {QLatin1String("emoji_suggestions"), false, kAccount},
    {QLatin1String("moment_notification_last_read"), false, kAccount},
    {QLatin1String("wallet_dismissed_order_ids"), false, kAccount},
    {QLatin1String("rp_status_"), true, kAccount},
    {QLatin1String("tf_status_"), true, kAccount},
    {QLatin1String("deleted_messages_"), true, kAccount},
};

const QString kAccountSpace = QStringLiteral("account/");
const QString kSignedOutSpace = QStringLiteral("signed_out/");

} // namespace

Scope scopeOf(const QString &key) {
    for (const Rule &r : kRules) {
        if (r.prefix ? key.startsWith(r.name) : key == r.name) return r.scope;
    }
    return kAccount;
}

QString accountPrefix(const QString &account) {
    return account.isEmpty() ? kSignedOutSpace : kAccountSpace + account + QLatin1Char('/');
}

QString storedKey(const QString &key, const QString &account) {
    return scopeOf(key) == kDevice ? key : accountPrefix(account) + key;
}

bool isAccountSpace(const QString &storedKey) {
    return storedKey.startsWith(kAccountSpace) || storedKey.startsWith(kSignedOutSpace);
}

} // namespace lirune::preference_keys
