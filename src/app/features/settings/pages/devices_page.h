#pragma once

#include "features/settings/models/device_info.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace lirune {

namespace ui {
class PullGestureFilter;
class PullIndicator;
class PullToRefresh;
} // namespace ui

class AppContainer;
class SettingsCard;
class SettingsListRow;

// The sessions of the signed-in account: this device first, then every
// other signed-in device with its address and last activity. Ends one other
// session, all other sessions, or signs out here. The desktop layout shows
// the list only; the phone-style layout has a header with a back button.
class DevicesPage final : public QWidget {
public:
    DevicesPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~DevicesPage() override;

    bool isLoading() const { return _loading; }
    bool isLoggingOut() const { return _loggingOut; }
    const QList<DeviceInfo> &devices() const { return _devices; }
    std::optional<DeviceInfo> currentDevice() const { return _current; }
    // The rows on screen (tests).
    SettingsListRow *currentDeviceRow() const { return _currentRow; }
    QList<SettingsListRow *> otherDeviceRows() const { return _otherRows; }
    SettingsListRow *terminateAllRow() const { return _terminateAllRow; }
    SettingsListRow *logoutRow() const { return _logoutRow; }
    QString activeSessionsHeader() const;
    // The pull at the top of the list that loads it again.
    ui::PullToRefresh *pull() const { return _pull.get(); }

    QCoro::Task<void> _loadDevices();
    QCoro::Task<void> _terminateDevice(DeviceInfo device);
    QCoro::Task<void> _terminateAllOtherDevices();
    QCoro::Task<void> _showLogoutConfirm();
    QCoro::Task<void> _performLogout();
    void _showQRScanner();

private:
    void rebuild();
    QCoro::Task<void> swipeDismissed(DeviceInfo device);
    QString currentSubtitle() const;

    AppContainer &_container;
    bool _desktop;
    QString _appLabel;
    QString _systemLabel;
    bool _loggingOut = false;
    bool _loading = true;
    QList<DeviceInfo> _devices;
    std::optional<DeviceInfo> _current;

    QWidget *_spinner = nullptr;
    QWidget *_list = nullptr;
    SettingsListRow *_currentRow = nullptr;
    QLabel *_sessionsHeader = nullptr;
    SettingsCard *_othersCard = nullptr;
    QList<SettingsListRow *> _otherRows;
    SettingsCard *_terminateAllCard = nullptr;
    SettingsListRow *_terminateAllRow = nullptr;
    SettingsListRow *_logoutRow = nullptr;
    std::unique_ptr<ui::PullToRefresh> _pull;
    std::unique_ptr<ui::PullGestureFilter> _pullGestures;
    ui::PullIndicator *_indicator = nullptr;
};

} // namespace lirune
