#pragma once

#include "core/async/listeners.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace lirune {

namespace i18n {
class LiveTexts;
}

class AppContainer;
class PrivacySettingsService;
class SettingsListRow;
class SettingsSwitchRow;
template <typename V>
class AsyncValue;

// The privacy and security page: who sees the online status and phone and
// who may add the user to groups, the security switches of this device, the
// other signed-in devices, automatic account deletion, blocked users and
// deleting the account. The desktop layout shows the list only; the
// phone-style layout has its own header with a back button.
class PrivacySettingsPage final : public QWidget {
public:
    PrivacySettingsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~PrivacySettingsPage() override;

    // Rows by localisation key of their title (tests).
    SettingsListRow *row(const QString &key) const { return _rows.value(key); }
    SettingsSwitchRow *switchRow(const QString &key) const { return _switches.value(key); }
    QWidget *securityCard() const { return _securityCard; }
    bool biometricsAvailable() const { return _biometricsAvailable; }
    bool blockedCountLoading() const { return _blockedLoading; }

    // The sheet of a visibility choice, titled by the keys given (a
    // description replaces "谁可以看到你的" + title).
    void _showPrivacyPicker(const char16_t *titleKey, const QString &current, std::function<void(QString)> onSelect,
                            const char16_t *descriptionKey = nullptr);
    void _showAutoLockPicker();
    void _showAutoDeletePicker();
    QCoro::Task<void> _showTerminateConfirm();

    // The security flows of the two-step, biometric, passcode and delete rows.
    QCoro::Task<void> _toggleTwoStep(bool enable);
    QCoro::Task<void> _toggleBiometric(bool enable);
    QCoro::Task<void> _showPasscodeDialog();
    QCoro::Task<void> _showDeleteAccount();

private:
    QCoro::Task<void> _checkBiometrics();
    QCoro::Task<void> _loadData();
    QCoro::Task<void> openDevices();
    QCoro::Task<void> openBlockedUsers();
    SettingsListRow *addRow(QWidget *card, const QString &key);
    void refresh();

    AppContainer &_container;
    i18n::LiveTexts *_texts = nullptr; // the looked-up texts, kept in the current language
    bool _desktop;
    std::shared_ptr<PrivacySettingsService> _service;
    std::shared_ptr<AsyncValue<int>> _devices;
    Listeners<>::Subscription _devicesSub;
    QHash<QString, SettingsListRow *> _rows;
    QHash<QString, SettingsSwitchRow *> _switches;
    QWidget *_securityCard = nullptr;
    bool _biometricsAvailable = false;
    int _blockedCount = 0;
    bool _blockedLoading = true;
};

} // namespace lirune
