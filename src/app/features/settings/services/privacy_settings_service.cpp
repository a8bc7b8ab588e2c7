/*
 * Keeps one account's privacy choices in memory, stores each change and sends some of them to the
 * server. The public update methods end in updateText() or updateFlag(), which check the account,
 * publish the new record through setState() and then write the preference. Texts with a server key
 * go on to _syncToServer(), whose outcome never alters the local record. The provider at the end
 * loads the stored choices before handing the service out.
 */
#include "features/settings/services/privacy_settings_service.h"

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

#include <exception>

namespace lirune {

namespace {
// These names are the storage format. Renaming one makes the stored choice read as missing, so it
// falls back to its default; for the app lock that means off.
constexpr const char *kPrivacyLastSeenKey = "privacy_last_seen";
constexpr const char *kPrivacyPhoneKey = "privacy_phone";
constexpr const char *kPrivacyGroupsKey = "privacy_groups";
constexpr const char *kPrivacyTwoStepKey = "privacy_two_step";
constexpr const char *kPrivacyBiometricKey = "privacy_biometric";
constexpr const char *kPrivacyAppLockKey = "privacy_app_lock";
constexpr const char *kPrivacyAutoLockKey = "privacy_auto_lock";
constexpr const char *kPrivacyAutoDeleteKey = "privacy_auto_delete";
} // namespace

// An empty optional means "leave alone", which differs from false: a change holding only
// appLockEnabled = false turns the lock off and keeps every other field.
PrivacySettings PrivacySettings::copyWith(const Change &c) const {
    PrivacySettings next = *this;
    if (c.lastSeenVisibility) next.lastSeenVisibility = *c.lastSeenVisibility;
    if (c.phoneVisibility) next.phoneVisibility = *c.phoneVisibility;
    if (c.groupInvitePermission) next.groupInvitePermission = *c.groupInvitePermission;
    if (c.twoStepEnabled) next.twoStepEnabled = *c.twoStepEnabled;
    if (c.biometricEnabled) next.biometricEnabled = *c.biometricEnabled;
    if (c.appLockEnabled) next.appLockEnabled = *c.appLockEnabled;
    if (c.autoLockTime) next.autoLockTime = *c.autoLockTime;
    if (c.autoDeleteAccount) next.autoDeleteAccount = *c.autoDeleteAccount;
    return next;
}

PrivacySettingsService::PrivacySettingsService(std::shared_ptr<ApiClient> client)
    : _client(std::move(client)), _account(Preferences::instance().account()) {}

// The account was noted at construction. Without this comparison, a change arriving after a switch
// of account would be written among the other user's preferences.
bool PrivacySettingsService::holdsCurrentAccount() const { return Preferences::instance().account() == _account; }

PrivacySettingsService::~PrivacySettingsService() = default;

void PrivacySettingsService::_loadSettings() {
    try {
        const Preferences &prefs = Preferences::instance();
        // Fallbacks come from the member initialisers of PrivacySettings, so a default is changed
        // there and nowhere else.
        const PrivacySettings defaults;
        const auto text = [&](const char *key, const QString &fallback) {
            return prefs.getString(QString::fromLatin1(key)).value_or(fallback);
        };
        const auto flag = [&](const char *key, bool fallback) {
            return prefs.getBool(QString::fromLatin1(key)).value_or(fallback);
        };
        PrivacySettings next;
        next.lastSeenVisibility = text(kPrivacyLastSeenKey, defaults.lastSeenVisibility);
        next.phoneVisibility = text(kPrivacyPhoneKey, defaults.phoneVisibility);
        next.groupInvitePermission = text(kPrivacyGroupsKey, defaults.groupInvitePermission);
        next.twoStepEnabled = flag(kPrivacyTwoStepKey, defaults.twoStepEnabled);
        next.biometricEnabled = flag(kPrivacyBiometricKey, defaults.biometricEnabled);
        next.appLockEnabled = flag(kPrivacyAppLockKey, defaults.appLockEnabled);
        next.autoLockTime = text(kPrivacyAutoLockKey, defaults.autoLockTime);
        next.autoDeleteAccount = text(kPrivacyAutoDeleteKey, defaults.autoDeleteAccount);
        // Published once, after every field has been read. An exception before this point leaves
        // the current record untouched.
        setState(next);
    } catch (const std::exception &e) {
        LOG_LINE("PrivacySettings", QStringLiteral("Error loading: ") + QString::fromUtf8(e.what()));
    }
}

void PrivacySettingsService::setState(const PrivacySettings &next) {
    // An equal record raises no signal, though the update methods still write the preference and
    // send the value.
    if (next == _state) return;
    _state = next;
    Q_EMIT stateChanged();
}

QCoro::Task<void> PrivacySettingsService::updateText(PrivacySettings::Change change, const char *prefKey,
                                                     const char *serverKey, QString value) {
    if (!holdsCurrentAccount()) co_return;
    // Listeners run inside this call, before the preference is written, so they must read state()
    // and not the stored value.
    setState(_state.copyWith(change));
    Preferences::instance().setString(QString::fromLatin1(prefKey), value);
    // Without a server key the choice stays on this device, as the auto-lock time does.
    if (!serverKey) co_return;
    auto alive = _lifetime.guard();
    auto sync = _syncToServer(QString::fromLatin1(serverKey), value);
    co_await sync;
    (void)alive;
}

// Same order as updateText(), with no server step: the flags are kept locally only.
void PrivacySettingsService::updateFlag(PrivacySettings::Change change, const char *prefKey, bool value) {
    if (!holdsCurrentAccount()) return;
    setState(_state.copyWith(change));
    Preferences::instance().setBool(QString::fromLatin1(prefKey), value);
}

QCoro::Task<void> PrivacySettingsService::_syncToServer(QString key, QString value) {
    auto alive = _lifetime.guard();
    // A copy of the shared pointer keeps the client alive through the wait even if the service is
    // destroyed meanwhile.
    std::shared_ptr<ApiClient> client = _client;
    Json body = Json::object();
    body[key.toStdString()] = value.toStdString();
    const ApiResponse<Json> answer = co_await client->put(QStringLiteral("/user/privacy"), body);
    if (!alive) co_return;
    // A refusal is not shown and not repeated; only a request that got no
    // answer at all is worth a line.
    if (answer.code != 0 && answer.httpStatus == 0)
        LOG_LINE("PrivacySettings", QStringLiteral("Sync error: ") + answer.message);
}

// The value is passed twice: inside the change, which picks the field to replace, and bare, for
// the preference and the request.
QCoro::Task<void> PrivacySettingsService::updateLastSeenVisibility(QString value) {
    return updateText({.lastSeenVisibility = value}, kPrivacyLastSeenKey, "last_seen_visibility", value);
}
QCoro::Task<void> PrivacySettingsService::updatePhoneVisibility(QString value) {
    return updateText({.phoneVisibility = value}, kPrivacyPhoneKey, "phone_visibility", value);
}
QCoro::Task<void> PrivacySettingsService::updateGroupInvitePermission(QString value) {
    return updateText({.groupInvitePermission = value}, kPrivacyGroupsKey, "group_invite_permission", value);
}
QCoro::Task<void> PrivacySettingsService::updateAutoDeleteAccount(QString value) {
    return updateText({.autoDeleteAccount = value}, kPrivacyAutoDeleteKey, "auto_delete_account", value);
}
QCoro::Task<void> PrivacySettingsService::updateAutoLockTime(QString value) {
    return updateText({.autoLockTime = value}, kPrivacyAutoLockKey, nullptr, value);
}
// The body runs without suspending, so the flag is already published and stored when the call
// returns. The co_return only makes it a coroutine like the text updates.
QCoro::Task<void> PrivacySettingsService::updateAppLock(bool value) {
    updateFlag({.appLockEnabled = value}, kPrivacyAppLockKey, value);
    co_return;
}
QCoro::Task<void> PrivacySettingsService::updateBiometric(bool value) {
    updateFlag({.biometricEnabled = value}, kPrivacyBiometricKey, value);
    co_return;
}
QCoro::Task<void> PrivacySettingsService::updateTwoStep(bool value) {
    updateFlag({.twoStepEnabled = value}, kPrivacyTwoStepKey, value);
    co_return;
}

const Provider<PrivacySettingsService> privacySettingsProvider{
    "privacySettingsProvider", [](AppContainer &c) {
        auto service = makeQObject<PrivacySettingsService>(c.read(apiClientProvider));
        // Loading comes before the service is returned, so its first reader, such as the lock
        // check at start, sees the stored choices and not the defaults.
        service->_loadSettings();
        return service;
    }};
// A service refuses updates once the account differs from its own, so a change of account needs a
// fresh one.
const session::AccountChange privacySettingsOfAccount{session::invalidating(privacySettingsProvider)};


} // namespace lirune
