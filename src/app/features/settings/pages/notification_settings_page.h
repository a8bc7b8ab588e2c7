#pragma once

#include <QCoroTask>
#include <QHash>
#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class NotificationSoundService;
class SettingsListRow;
class SettingsSwitchRow;

// Edits the notification settings that the notification sound service owns:
// which events sound and vibrate, message previews, the alert tone and the
// in-app master switches; every change is handed whole to the service.
class NotificationSettingsPage final : public QWidget {
public:
    NotificationSettingsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~NotificationSettingsPage() override;

    // Switches by localisation key of their title (tests).
    SettingsSwitchRow *switchRow(const QString &key) const { return _switches.value(key); }
    SettingsListRow *alertToneRow() const { return _toneRow; }
    SettingsListRow *resetRow() const { return _resetRow; }

    void _showSoundPicker();
    QCoro::Task<void> _showResetConfirm();

private:
    void refresh();

    AppContainer &_container;
    std::shared_ptr<NotificationSoundService> _service;
    QHash<QString, SettingsSwitchRow *> _switches;
    SettingsListRow *_toneRow = nullptr;
    SettingsListRow *_resetRow = nullptr;
};

} // namespace lirune
