#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace lirune {

class ApiClient;

// The user's privacy and security choices on this device. The text values
// ("所有人", "1 分钟", "6 个月" ...) are stored and sent as they are in every
// interface language; the page shows each through its localisation key
// (privacy_choices::shownText).
struct PrivacySettings {
    QString lastSeenVisibility = QStringLiteral("所有人");     // "privacy_last_seen"
    QString phoneVisibility = QStringLiteral("联系人");        // "privacy_phone"
    QString groupInvitePermission = QStringLiteral("所有人");  // "privacy_groups"
    bool twoStepEnabled = false;                                // "privacy_two_step"
    bool biometricEnabled = false;                              // "privacy_biometric"
    bool appLockEnabled = false;                                // "privacy_app_lock"
    QString autoLockTime = QStringLiteral("立即");              // "privacy_auto_lock"
    QString autoDeleteAccount = QStringLiteral("6 个月");       // "privacy_auto_delete"

    // The fields to replace; the others stay.
    struct Change {
        std::optional<QString> lastSeenVisibility;
        std::optional<QString> phoneVisibility;
        std::optional<QString> groupInvitePermission;
        std::optional<bool> twoStepEnabled;
        std::optional<bool> biometricEnabled;
        std::optional<bool> appLockEnabled;
        std::optional<QString> autoLockTime;
        std::optional<QString> autoDeleteAccount;
    };
    PrivacySettings copyWith(const Change &change) const;

    bool operator==(const PrivacySettings &) const = default;
};

// Holds the privacy record: loaded from the preferences when created, each
// change published at once, then stored under its own key, and the four
// visibility choices reported to the server (PUT /user/privacy, one key per
// request, the answer not consulted). The server is never asked for them.
// A service holds the choices of the account signed in when it was made: a
// change that comes after another account took over records nothing.
class PrivacySettingsService final : public QObject {
    Q_OBJECT
public:
    explicit PrivacySettingsService(std::shared_ptr<ApiClient> client);
    ~PrivacySettingsService() override;

    const PrivacySettings &state() const { return _state; }
    // Whether the preferences still read and write this service's account.
    bool holdsCurrentAccount() const;

    QCoro::Task<void> updateLastSeenVisibility(QString value);
    QCoro::Task<void> updatePhoneVisibility(QString value);
    QCoro::Task<void> updateGroupInvitePermission(QString value);
    QCoro::Task<void> updateAutoDeleteAccount(QString value);
    QCoro::Task<void> updateAutoLockTime(QString value);
    QCoro::Task<void> updateAppLock(bool value);
    QCoro::Task<void> updateBiometric(bool value);
    QCoro::Task<void> updateTwoStep(bool value);

    void _loadSettings();
    QCoro::Task<void> _syncToServer(QString key, QString value);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const PrivacySettings &next);
    QCoro::Task<void> updateText(PrivacySettings::Change change, const char *prefKey, const char *serverKey,
                                 QString value);
    void updateFlag(PrivacySettings::Change change, const char *prefKey, bool value);

    std::shared_ptr<ApiClient> _client;
    QString _account;
    PrivacySettings _state;
    Lifetime _lifetime;
};

extern const Provider<PrivacySettingsService> privacySettingsProvider;

} // namespace lirune
