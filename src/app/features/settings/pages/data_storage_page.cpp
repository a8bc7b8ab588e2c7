#include "features/settings/pages/data_storage_page.h"

#include "core/async/scheduler.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "core/services/network_image_cache_manager.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/utils/app_temp_dir.h"
#include "core/utils/temp_file_lease.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QCoroFuture>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace lirune {

namespace su = storage_usage;

// ---------------------------------------------------------------- service

void DataStorageService::_loadSettings() {
    const Preferences &prefs = Preferences::instance();
    const DataStorageSettings d;
    DataStorageSettings next;
    next.autoDownloadPhoto = prefs.getBool(QStringLiteral("storage_auto_photo")).value_or(d.autoDownloadPhoto);
    next.autoDownloadVideo = prefs.getBool(QStringLiteral("storage_auto_video")).value_or(d.autoDownloadVideo);
    next.autoDownloadFile = prefs.getBool(QStringLiteral("storage_auto_file")).value_or(d.autoDownloadFile);
    next.saveToGallery = prefs.getBool(QStringLiteral("storage_save_gallery")).value_or(d.saveToGallery);
    next.wifiDownloadMode = prefs.getString(QStringLiteral("storage_wifi_mode")).value_or(d.wifiDownloadMode);
    next.mobileDownloadMode = prefs.getString(QStringLiteral("storage_mobile_mode")).value_or(d.mobileDownloadMode);
    next.roamingDownloadMode = prefs.getString(QStringLiteral("storage_roaming_mode")).value_or(d.roamingDownloadMode);
    next.networkUsageSent = prefs.getInt(QStringLiteral("storage_network_sent")).value_or(0);
    next.networkUsageReceived = prefs.getInt(QStringLiteral("storage_network_received")).value_or(0);
    next.networkUsageLastReset = prefs.getString(QStringLiteral("storage_network_reset_date"));
    setState(next);
}

void DataStorageService::setState(const DataStorageSettings &next) {
    if (next == _state) return;
    _state = next;
    Q_EMIT stateChanged();
}

void DataStorageService::updateAutoDownloadPhoto(bool v) {
    DataStorageSettings n = _state;
    n.autoDownloadPhoto = v;
    setState(n);
    Preferences::instance().setBool(QStringLiteral("storage_auto_photo"), v);
}
void DataStorageService::updateAutoDownloadVideo(bool v) {
    DataStorageSettings n = _state;
    n.autoDownloadVideo = v;
    setState(n);
    Preferences::instance().setBool(QStringLiteral("storage_auto_video"), v);
}
void DataStorageService::updateAutoDownloadFile(bool v) {
    DataStorageSettings n = _state;
    n.autoDownloadFile = v;
    setState(n);
    Preferences::instance().setBool(QStringLiteral("storage_auto_file"), v);
}
void DataStorageService::updateSaveToGallery(bool v) {
    DataStorageSettings n = _state;
    n.saveToGallery = v;
    setState(n);
    Preferences::instance().setBool(QStringLiteral("storage_save_gallery"), v);
}
void DataStorageService::updateWifiDownloadMode(const QString &v) {
    DataStorageSettings n = _state;
    n.wifiDownloadMode = v;
    setState(n);
    Preferences::instance().setString(QStringLiteral("storage_wifi_mode"), v);
}
void DataStorageService::updateMobileDownloadMode(const QString &v) {
    DataStorageSettings n = _state;
    n.mobileDownloadMode = v;
    setState(n);
    Preferences::instance().setString(QStringLiteral("storage_mobile_mode"), v);
}
void DataStorageService::updateRoamingDownloadMode(const QString &v) {
    DataStorageSettings n = _state;
    n.roamingDownloadMode = v;
    setState(n);
    Preferences::instance().setString(QStringLiteral("storage_roaming_mode"), v);
}

void DataStorageService::resetNetworkUsage() {
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    DataStorageSettings n = _state;
    n.networkUsageSent = 0;
    n.networkUsageReceived = 0;
    n.networkUsageLastReset = now;
    setState(n);
    Preferences &prefs = Preferences::instance();
    prefs.setInt(QStringLiteral("storage_network_sent"), 0);
    prefs.setInt(QStringLiteral("storage_network_received"), 0);
    prefs.setString(QStringLiteral("storage_network_reset_date"), now);
}

const Provider<DataStorageService> dataStorageProvider{"dataStorageProvider", [](AppContainer &) {
                                                           auto s = makeQObject<DataStorageService>();
                                                           s->_loadSettings();
                                                           return s;
                                                       }};
const session::AccountChange dataStorageOfAccount{session::invalidating(dataStorageProvider)};


// ---------------------------------------------------------------- page

namespace {

i18n::AppLocalizations storageTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

// The download modes: stored as their Simplified Chinese text whatever the
// interface language, shown in the current one.
const char16_t *const kStorageModeKeys[] = {u"download_all_media", u"download_images_only", u"download_small_files_only",
                                            u"no_download"};

// The key of a stored mode; also a mode stored in another language's text.
const char16_t *storageModeKey(const QString &stored) {
    for (const char16_t *key : kStorageModeKeys)
        for (const auto language : i18n::AppLanguage::values())
            if (i18n::AppLocalizations(language).get(key) == stored) return key;
    return nullptr;
}

QString storageModeText(const QString &stored, const i18n::AppLocalizations &texts) {
    const char16_t *key = storageModeKey(stored);
    return key ? texts.get(key) : stored;
}

const QColor kStorageImage(0x1E9AFE), kStorageVideo(0x34C759), kStorageFile(0xFF9500), kStorageCache(0x8E8E93);

// The summary: the used space, the bar of the four kinds and the legend.
class StorageSummaryTile final : public QWidget {
public:
    std::function<std::optional<su::StorageInfo>()> info;
    std::function<bool()> calculating;
    QString label;
    QStringList legendLabels{4}; // images, videos, files, cache
    explicit StorageSummaryTile(QWidget *parent) : QWidget(parent) { setFixedHeight(132); }

protected:
    void paintEvent(QPaintEvent *) override {
        const bool dark = theme::AppTheme::isDark();
        const su::StorageInfo s = info().value_or(su::StorageInfo{});
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(theme::appFont(15));
        p.setPen(dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222));
        p.drawText(QRectF(16, 12, width() - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setFont(theme::appFont(15, QFont::DemiBold));
        p.setPen(QColor::fromRgba(theme::kAccent));
        const qint64 used = s.totalBytes + s.cacheBytes;
        p.drawText(QRectF(16, 12, width() - 32, 24), Qt::AlignRight | Qt::AlignVCenter,
                   calculating() ? QStringLiteral("…") : su::formatSize(used));
        // The bar: the four kinds share a fifth of it whenever anything is used.
        const QRectF bar(16, 46, width() - 32, 8);
        QPainterPath clip;
        clip.addRoundedRect(bar, 4, 4);
        p.save();
        p.setClipPath(clip);
        p.fillRect(bar, dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20));
        const std::pair<qint64, QColor> parts[] = {
            {s.imageBytes, kStorageImage}, {s.videoBytes, kStorageVideo}, {s.fileBytes, kStorageFile},
            {s.cacheBytes, kStorageCache}};
        double weightSum = 0;
        for (const auto &[bytes, color] : parts) weightSum += bytes > 0 ? double(bytes) : 0;
        const double track = used > 0 ? double(used) * 4 : 1;
        weightSum += track;
        double x = bar.left();
        for (const auto &[bytes, color] : parts) {
            if (bytes <= 0) continue;
            const double w = bar.width() * double(bytes) / weightSum;
            p.fillRect(QRectF(x, bar.top(), w, bar.height()), color);
            x += w;
        }
        p.restore();
        const std::pair<QString, std::pair<qint64, QColor>> legend[] = {
            {legendLabels.value(0), {s.imageBytes, kStorageImage}}, {legendLabels.value(1), {s.videoBytes, kStorageVideo}},
            {legendLabels.value(2), {s.fileBytes, kStorageFile}}, {legendLabels.value(3), {s.cacheBytes, kStorageCache}}};
        const double cell = (width() - 32) / 4.0;
        for (int i = 0; i < 4; ++i) {
            const double left = 16 + i * cell;
            p.setPen(Qt::NoPen);
            p.setBrush(legend[i].second.second);
            p.drawEllipse(QPointF(left + 4, 76), 4, 4);
            p.setFont(theme::appFont(12));
            p.setPen(dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 140));
            p.drawText(QRectF(left + 12, 66, cell - 12, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       legend[i].first);
            p.setFont(theme::appFont(13, QFont::Medium));
            p.setPen(dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222));
            p.drawText(QRectF(left, 90, cell, 24), Qt::AlignLeft | Qt::AlignVCenter, su::formatSize(legend[i].second.first));
        }
    }
};

// A sheet of label and value rows under a title, with an optional button.
class StorageInfoSheet final : public QWidget {
public:
    StorageInfoSheet(const QString &title, const QList<std::pair<QString, QString>> &rows, const QString &button,
                     std::function<void()> onButton) {
        setObjectName(QStringLiteral("storageInfoSheet"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(20, 24, 20, 24);
        col->setSpacing(12);
        auto *heading = new QLabel(title, this);
        heading->setFont(theme::appFont(17, QFont::DemiBold));
        heading->setAlignment(Qt::AlignCenter);
        col->addWidget(heading);
        for (const auto &[label, value] : rows) {
            auto *line = new QWidget(this);
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            auto *l = new QLabel(label, line);
            auto *v = new QLabel(value, line);
            l->setFont(theme::appFont(15));
            v->setFont(theme::appFont(15, QFont::Medium));
            h->addWidget(l);
            h->addStretch(1);
            h->addWidget(v);
            col->addWidget(line);
            _values << v->text();
        }
        if (!button.isEmpty()) {
            auto *b = new QPushButton(button, this);
            b->setObjectName(QStringLiteral("storageSheetButton"));
            b->setStyleSheet(QStringLiteral("QPushButton { background: #FF3B30; color: white; border-radius: 12px; "
                                            "padding: 12px; }"));
            connect(b, &QPushButton::clicked, this, [this, onButton] {
                ui::ModalRoute::closeFrom(this);
                if (onButton) onButton();
            });
            col->addWidget(b);
        }
    }
    QStringList values() const { return _values; }

private:
    QStringList _values;
};

} // namespace

DataStoragePage::DataStoragePage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("dataStoragePage"));
    _service = container.read(dataStorageProvider);
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    if (bar) texts->bindTo(bar, QStringLiteral("data_and_storage"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();
    const auto section = [&](const char16_t *key) {
        col->addWidget(makeSettingsSectionTitle(*texts, QString::fromUtf16(key), inner));
        auto *card = new SettingsCard(inner);
        col->addWidget(card);
        return card;
    };
    const auto addRow = [this, texts](SettingsCard *card, const QString &key, std::function<void()> action) {
        auto *row = new SettingsListRow(card);
        row->setObjectName(QStringLiteral("storageRow_") + key);
        texts->bindTo(row, key, &SettingsListRow::setTitle);
        row->onTap = [action] {
            HapticFeedback::selection();
            action();
        };
        card->addRow(row);
        _rows.insert(key, row);
        return row;
    };
    auto service = _service;
    const auto addSwitch = [this, texts](SettingsCard *card, const QString &key, std::function<void(bool)> apply,
                                         const QString &subtitleKey = {}) {
        auto *row = new SettingsSwitchRow(card);
        row->setObjectName(QStringLiteral("storageSwitch_") + key);
        texts->bindTo(row, key, &SettingsSwitchRow::setTitle);
        if (!subtitleKey.isEmpty()) texts->bindTo(row, subtitleKey, &SettingsSwitchRow::setSubtitle);
        row->onChanged = [apply](bool on) {
            HapticFeedback::selection();
            apply(on);
        };
        card->addRow(row);
        _switches.insert(key, row);
    };

    SettingsCard *storage = section(u"storage");
    auto *summary = new StorageSummaryTile(storage);
    summary->setObjectName(QStringLiteral("storageSummary"));
    texts->bind(summary, QStringLiteral("used_storage_space"), [summary](const QString &t) {
        summary->label = t;
        summary->update();
    });
    const char16_t *legendKeys[] = {u"images", u"videos", u"files", u"cache"};
    for (int i = 0; i < 4; ++i)
        texts->bind(summary, QString::fromUtf16(legendKeys[i]), [summary, i](const QString &t) {
            summary->legendLabels[i] = t;
            summary->update();
        });
    summary->info = [this] { return _info; };
    summary->calculating = [this] { return _calculating; };
    storage->addRow(summary);
    _summary = summary;
    addRow(storage, QStringLiteral("manage_storage_space"), [this] { _showManageStorageSheet(); })->setChevron(true);
    addRow(storage, QStringLiteral("clear_cache"), [this] { (void)_showClearCacheConfirm(); });
    col->addSpacing(16);

    SettingsCard *autoDownload = section(u"auto_download_media");
    addSwitch(autoDownload, QStringLiteral("images"), [service](bool on) { service->updateAutoDownloadPhoto(on); });
    addSwitch(autoDownload, QStringLiteral("videos"), [service](bool on) { service->updateAutoDownloadVideo(on); });
    addSwitch(autoDownload, QStringLiteral("files"), [service](bool on) { service->updateAutoDownloadFile(on); });
    col->addWidget(makeSettingsSectionNote(*texts, QStringLiteral("auto_download_hint"), inner));
    col->addSpacing(16);

    SettingsCard *network = section(u"network");
    addRow(network, QStringLiteral("when_using_wifi"), [this, service] {
        _showNetworkPicker(QStringLiteral("Wi-Fi"), service->state().wifiDownloadMode,
                           [service](QString v) { service->updateWifiDownloadMode(v); });
    });
    addRow(network, QStringLiteral("when_using_mobile"), [this, service] {
        _showNetworkPicker(i18n::LiveText::key(u"mobile_network"), service->state().mobileDownloadMode,
                           [service](QString v) { service->updateMobileDownloadMode(v); });
    });
    addRow(network, QStringLiteral("when_roaming"), [this, service] {
        _showNetworkPicker(i18n::LiveText::key(u"roaming"), service->state().roamingDownloadMode,
                           [service](QString v) { service->updateRoamingDownloadMode(v); });
    });
    col->addSpacing(16);

    SettingsCard *save = section(u"save_settings");
    addSwitch(save, QStringLiteral("save_to_gallery"), [service](bool on) { service->updateSaveToGallery(on); },
              QStringLiteral("auto_save_to_gallery"));
    col->addSpacing(16);

    SettingsCard *usage = section(u"data_usage");
    addRow(usage, QStringLiteral("network_usage_stats"), [this] { _showNetworkUsageDetail(); });
    SettingsListRow *reset = addRow(usage, QStringLiteral("reset_network_usage"), [this] { (void)_showResetDataConfirm(); });
    reset->setTitleColor(QColor(0xFF3B30));
    col->addStretch(1);

    texts->onChange([this] { refresh(); }); // the values' texts
    connect(_service.get(), &DataStorageService::stateChanged, this, [this] { refresh(); });
    refresh();
    (void)_calculateStorage();
}

DataStoragePage::~DataStoragePage() = default;

QString DataStoragePage::usedText() const {
    return su::formatSize(_info ? _info->totalBytes + _info->cacheBytes : 0);
}

void DataStoragePage::refresh() {
    const i18n::AppLocalizations l = storageTexts(_container);
    const DataStorageSettings &s = _service->state();
    SettingsListRow *clear = _rows.value(QStringLiteral("clear_cache"));
    clear->setBusy(_clearing);
    clear->setValue(_clearing ? std::optional<QString>()
                              : std::optional<QString>(_calculating ? l.get(u"calculating")
                                                                    : su::formatSize(_info ? _info->cacheBytes : 0)));
    _switches.value(QStringLiteral("images"))->setValue(s.autoDownloadPhoto);
    _switches.value(QStringLiteral("videos"))->setValue(s.autoDownloadVideo);
    _switches.value(QStringLiteral("files"))->setValue(s.autoDownloadFile);
    _switches.value(QStringLiteral("save_to_gallery"))->setValue(s.saveToGallery);
    const i18n::AppLocalizations modes = storageTexts(_container);
    _rows.value(QStringLiteral("when_using_wifi"))->setValue(storageModeText(s.wifiDownloadMode, modes));
    _rows.value(QStringLiteral("when_using_mobile"))->setValue(storageModeText(s.mobileDownloadMode, modes));
    _rows.value(QStringLiteral("when_roaming"))->setValue(storageModeText(s.roamingDownloadMode, modes));
    _rows.value(QStringLiteral("network_usage_stats"))
        ->setValue(l.get(u"sent") + QStringLiteral(": ") + su::formatSize(s.networkUsageSent) + QStringLiteral(" / ") +
                   l.get(u"received") + QStringLiteral(": ") + su::formatSize(s.networkUsageReceived));
    _summary->update();
}

namespace {
// The downloaded-image caches the cache figure counts and clearing empties.
QList<FileCacheManager *> storageImageCaches() {
    return {&AvatarCacheManager::instance(), &ChatImageCacheManager::_instance(), &NetworkImageCacheManager::instance()};
}
QStringList storageCacheFolders() {
    QStringList dirs{appTemporaryDirectory()};
    for (FileCacheManager *cache : storageImageCaches()) dirs << cache->directory();
    return dirs;
}
} // namespace

QCoro::Task<void> DataStoragePage::_calculateStorage() {
    QPointer<DataStoragePage> self(this);
    // The walk runs on a pool thread: a large cache never stops the window.
    auto measuring = QtConcurrent::run(
        [documents = LocalDatabase::defaultDirectory(), caches = storageCacheFolders()] {
            return su::measure(documents, caches);
        });
    const su::StorageInfo info = co_await measuring;
    if (!self) co_return;
    _info = info;
    _calculating = false;
    refresh();
}

QCoro::Task<void> DataStoragePage::_clearCache() {
    QPointer<DataStoragePage> self(this);
    _clearing = true;
    refresh();
    for (FileCacheManager *cache : storageImageCaches()) {
        const DbResult<void> emptied = co_await cache->emptyCache();
        if (!emptied.ok()) LOG_LINE("DataStorage", QStringLiteral("Cache clear error: ") + emptied.error());
    }
    // What is in use right now (uploads, recordings, picker copies) stays.
    auto clearing = QtConcurrent::run(
        [dir = appTemporaryDirectory(), inUse = TempFileLease::pathsInUse()] { su::clearFolder(dir, inUse); });
    co_await clearing;
    QPixmapCache::clear();
    MemoryImageCache::instance().clear();
    MemoryImageCache::chatPictures().clear();
    co_await _calculateStorage();
    if (!self) co_return;
    ui::MessageBar::show(this, storageTexts(_container).get(u"cache_cleared"));
    _clearing = false;
    refresh();
}

QCoro::Task<void> DataStoragePage::_showClearCacheConfirm() {
    QPointer<DataStoragePage> self(this);
    HapticFeedback::medium();
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"clear_cache");
    spec.message = i18n::LiveText::key(u"confirm_clear_cache");
    spec.confirmText = i18n::LiveText::key(u"clear");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    if (!self || !yes.toBool()) co_return;
    co_await _clearCache();
}

QCoro::Task<void> DataStoragePage::_showResetDataConfirm() {
    QPointer<DataStoragePage> self(this);
    HapticFeedback::medium();
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"reset_data_stats");
    spec.message = i18n::LiveText::key(u"confirm_reset_stats");
    spec.confirmText = i18n::LiveText::key(u"reset");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    if (!self || !yes.toBool()) co_return;
    _service->resetNetworkUsage();
    ui::MessageBar::show(this, storageTexts(_container).get(u"stats_reset"));
}

void DataStoragePage::_showNetworkPicker(i18n::LiveText title, const QString &current,
                                         std::function<void(QString)> onSelect) {
    HapticFeedback::selection();
    const i18n::AppLocalizations stored{i18n::AppLanguage::zhCN};
    const char16_t *currentKey = storageModeKey(current);
    QList<SelectionOption> options;
    for (const char16_t *key : kStorageModeKeys) {
        const QString value = stored.get(key);
        options.append({i18n::LiveText::key(key), QString(), currentKey && QStringView(currentKey) == QStringView(key), [onSelect, value] {
                            HapticFeedback::selection();
                            onSelect(value);
                        }});
    }
    (void)ui::showBottomSheet(this, new SelectionSheet(std::move(title), options));
}

void DataStoragePage::_showManageStorageSheet() {
    const i18n::AppLocalizations l = storageTexts(_container);
    QList<std::pair<QString, QString>> rows;
    if (_info) {
        rows = {{l.get(u"images"), su::formatSize(_info->imageBytes)},
                {l.get(u"videos"), su::formatSize(_info->videoBytes)},
                {l.get(u"other_files"), su::formatSize(_info->fileBytes)},
                {l.get(u"cache"), su::formatSize(_info->cacheBytes)}};
    }
    QPointer<DataStoragePage> self(this);
    (void)ui::showBottomSheet(this, new StorageInfoSheet(l.get(u"manage_storage_space"), rows, l.get(u"clear_all_cache"),
                                                         [self] {
                                                             if (self) (void)self->_showClearCacheConfirm();
                                                         }));
}

void DataStoragePage::_showNetworkUsageDetail() {
    const i18n::AppLocalizations l = storageTexts(_container);
    const DataStorageSettings &s = _service->state();
    QString reset = l.get(u"never_reset");
    if (s.networkUsageLastReset) {
        const QDateTime t = QDateTime::fromString(*s.networkUsageLastReset, Qt::ISODateWithMs);
        const QDateTime t2 = t.isValid() ? t : QDateTime::fromString(*s.networkUsageLastReset, Qt::ISODate);
        if (t2.isValid()) reset = t2.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    (void)ui::showBottomSheet(this, new StorageInfoSheet(l.get(u"network_usage_stats"),
                                                         {{l.get(u"sent_data"), su::formatSize(s.networkUsageSent)},
                                                          {l.get(u"received_data"), su::formatSize(s.networkUsageReceived)},
                                                          {l.get(u"total"), su::formatSize(s.networkUsageSent + s.networkUsageReceived)},
                                                          {l.get(u"last_reset"), reset}},
                                                         QString(), {}));
}

void DataStoragePage::paintEvent(QPaintEvent *) {}

} // namespace lirune
