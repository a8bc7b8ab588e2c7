/*
 * Declares the choices about media downloads and network use, a service that holds them and a
 * settings page that shows them beside the measured storage. The choices travel as one
 * DataStorageSettings value: the service owns the current one, hands it out through state() and
 * has stateChanged() to tell listeners about a new one. The page keeps a shared pointer to the
 * service and its own flags for measuring and clearing.
 */
#pragma once

#include "core/i18n/live_text.h"
#include "core/di/app_container.h"
#include "features/settings/utils/storage_usage.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QWidget>
#include <optional>

namespace lirune {

class SettingsListRow;
class SettingsSwitchRow;

// The data-and-storage choices; only the data-and-storage page reads them,
// and nothing adds to the counters.
struct DataStorageSettings {
    bool autoDownloadPhoto = true;                                   // "storage_auto_photo"
    bool autoDownloadVideo = false;                                  // "storage_auto_video"
    bool autoDownloadFile = false;                                   // "storage_auto_file"
    bool saveToGallery = false;                                      // "storage_save_gallery"
    // The three modes are held as the Chinese label itself, not as an enum, so they compare by
    // exact wording: a reworded label no longer equals a value set earlier.
    QString wifiDownloadMode = QStringLiteral("下载所有媒体");       // "storage_wifi_mode"
    QString mobileDownloadMode = QStringLiteral("仅下载图片");       // "storage_mobile_mode"
    QString roamingDownloadMode = QStringLiteral("不下载");          // "storage_roaming_mode"
    qint64 networkUsageSent = 0;                                     // "storage_network_sent"
    qint64 networkUsageReceived = 0;                                 // "storage_network_received"
    // An empty optional means no reset time is recorded, which is different from an empty string.
    std::optional<QString> networkUsageLastReset;                    // "storage_network_reset_date"
    // Compares member by member, so a field added above takes part without further code.
    bool operator==(const DataStorageSettings &) const = default;
};

class DataStorageService final : public QObject {
    Q_OBJECT
public:
    // Gives a reference to the live member; a caller that needs the old values after a change must
    // take a copy.
    const DataStorageSettings &state() const { return _state; }
    void _loadSettings();
    void updateAutoDownloadPhoto(bool value);
    void updateAutoDownloadVideo(bool value);
    void updateAutoDownloadFile(bool value);
    void updateSaveToGallery(bool value);
    void updateWifiDownloadMode(const QString &value);
    void updateMobileDownloadMode(const QString &value);
    void updateRoamingDownloadMode(const QString &value);
    // Both counters to 0 and the reset time (local, ISO-8601 without a zone).
    void resetNetworkUsage();

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const DataStorageSettings &next);
    DataStorageSettings _state;
};

extern const Provider<DataStorageService> dataStorageProvider;

// How much space the application uses (measured each time it opens), the
// cache clearing, and the data-and-storage choices.
class DataStoragePage final : public QWidget {
public:
    DataStoragePage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~DataStoragePage() override;

    bool isCalculating() const { return _calculating; }
    bool isClearing() const { return _clearing; }
    const std::optional<storage_usage::StorageInfo> &storageInfo() const { return _info; }
    // An unknown key gives a null pointer, as QHash::value() falls back to a default value; check
    // before use. The same holds for switchRow().
    SettingsListRow *row(const QString &key) const { return _rows.value(key); }
    SettingsSwitchRow *switchRow(const QString &key) const { return _switches.value(key); }
    QString usedText() const;

    QCoro::Task<void> _calculateStorage();
    QCoro::Task<void> _clearCache();
    QCoro::Task<void> _showClearCacheConfirm();
    QCoro::Task<void> _showResetDataConfirm();
    void _showNetworkPicker(i18n::LiveText title, const QString &current, std::function<void(QString)> onSelect);
    void _showManageStorageSheet();
    void _showNetworkUsageDetail();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // Held by reference, so the container has to outlive the page.
    AppContainer &_container;
    std::shared_ptr<DataStorageService> _service;
    std::optional<storage_usage::StorageInfo> _info;
    // Starts true, so the page counts as measuring before there is a first result in _info.
    bool _calculating = true;
    bool _clearing = false;
    QWidget *_summary = nullptr;
    QHash<QString, SettingsListRow *> _rows;
    QHash<QString, SettingsSwitchRow *> _switches;
};

} // namespace lirune
