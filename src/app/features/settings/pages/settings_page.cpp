#include "features/settings/pages/settings_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/ui/modal_route.h"
#include "features/settings/providers/app_version_provider.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/settings_texts.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_tile.h"
#include "features/settings/widgets/user_profile_card.h"
#include "shared/desktop/desktop_selection.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {

struct SettingsPage::Row {
    QString key; // the localisation key of the title
    SettingsIcon icon;
    QRgb badge;
    std::optional<DesktopPanelType> panel;
};

namespace {

const QList<QList<QString>> &settingsGroupsKeys() {
    static const QList<QList<QString>> groups{
        {QStringLiteral("wallet"), QStringLiteral("notification_settings"), QStringLiteral("privacy"),
         QStringLiteral("data_storage")},
        {QStringLiteral("chat_settings"), QStringLiteral("devices")},
        {QStringLiteral("language"), QStringLiteral("appearance")},
        {QStringLiteral("stickers_emoji"), QStringLiteral("faq"), QStringLiteral("about")},
    };
    return groups;
}

QString themeModeText(theme::ThemeMode mode, const i18n::AppLocalizations &l) {
    switch (mode) {
    case theme::ThemeMode::light: return l.lightMode();
    case theme::ThemeMode::dark: return l.darkMode();
    case theme::ThemeMode::system: break;
    }
    return l.systemMode();
}

} // namespace

SettingsPage::SettingsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop) {
    setObjectName(QStringLiteral("settingsPage"));
    using P = DesktopPanelType;
    const QHash<QString, Row> rows{
        {QStringLiteral("wallet"), {QStringLiteral("wallet"), SettingsIcon::wallet, 0xFFFF9500, P::settingsWallet}},
        {QStringLiteral("notification_settings"),
         {QStringLiteral("notification_settings"), SettingsIcon::bell, 0xFFFF3B30, P::settingsNotification}},
        {QStringLiteral("privacy"), {QStringLiteral("privacy"), SettingsIcon::lock, 0xFF8E8E93, P::settingsPrivacy}},
        {QStringLiteral("data_storage"),
         {QStringLiteral("data_storage"), SettingsIcon::cloud, 0xFF34C759, P::settingsDataStorage}},
        {QStringLiteral("chat_settings"),
         {QStringLiteral("chat_settings"), SettingsIcon::chatBubble, 0xFF1E9AFE, P::settingsChatSettings}},
        {QStringLiteral("devices"), {QStringLiteral("devices"), SettingsIcon::devices, 0xFFFF9500, P::settingsDevices}},
        {QStringLiteral("language"), {QStringLiteral("language"), SettingsIcon::globe, 0xFFAF52DE, std::nullopt}},
        {QStringLiteral("appearance"),
         {QStringLiteral("appearance"), SettingsIcon::brightness, 0xFF1E9AFE, std::nullopt}},
        {QStringLiteral("stickers_emoji"),
         {QStringLiteral("stickers_emoji"), SettingsIcon::smiley, 0xFFFFCC00, P::settingsStickers}},
        {QStringLiteral("faq"), {QStringLiteral("faq"), SettingsIcon::help, 0xFF1E9AFE, P::settingsFaq}},
        {QStringLiteral("about"), {QStringLiteral("about"), SettingsIcon::info, 0xFF8E8E93, P::settingsAbout}},
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(inner);
    const int side = _desktop ? 12 : 16;
    col->setContentsMargins(side, _desktop ? 4 : 16, side, 0);
    col->setSpacing(_desktop ? 12 : 16);
    _card = new UserProfileCard(container, isDesktop, inner);
    col->addWidget(_card);
    for (const QList<QString> &keys : settingsGroupsKeys()) {
        auto *group = new SettingsGroup(isDesktop, inner);
        for (const QString &key : keys) addRow(group, rows.value(key));
        col->addWidget(group);
    }
    _footer = new QLabel(inner);
    _footer->setObjectName(QStringLiteral("settingsFooter"));
    _footer->setTextFormat(Qt::PlainText);
    _footer->setAlignment(Qt::AlignCenter);
    _footer->setFont(theme::appFont(13));
    col->addWidget(_footer);
    col->addSpacing(32);
    col->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    auto language = container.read(i18n::languageProvider);
    connect(language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { retranslate(); });
    auto themeMode = container.read(theme::themeModeProvider);
    connect(themeMode.get(), &theme::ThemeModeNotifier::stateChanged, this, [this] {
        retranslate();
        update();
    });

    _devices = container.read(deviceCountProvider);
    _devicesSub = _devices->onChanged([this] { refreshDevices(); });
    _version = container.read(appVersionProvider);
    _versionSub = _version->onChanged([this] { refreshVersion(); });
    if (_desktop) _selectionSub = container.read(desktopProfileProvider)->onChanged([this] { refreshSelection(); });
    retranslate();
    refreshVersion();
    refreshSelection();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::addRow(QWidget *group, const Row &row) {
    auto *tile = new SettingsTile(row.icon, row.badge, _desktop, group);
    tile->setObjectName(QStringLiteral("settingsTile_") + row.key);
    static_cast<SettingsGroup *>(group)->addTile(tile);
    _tiles.insert(row.key, tile);
    _panels.insert(row.key, row.panel);
    _order.append(row.key);
    tile->onTap = [this, row] { open(row); };
}

void SettingsPage::open(const Row &row) {
    if (row.key == QLatin1String("language")) return showLanguageSheet();
    if (row.key == QLatin1String("appearance")) return showThemeSheet();
    if (!_desktop || !row.panel) return;
    QString id = desktopPanelTypeName(*row.panel);
    if (row.key == QLatin1String("wallet")) id = QStringLiteral("wallet");
    if (row.key == QLatin1String("about")) id = QStringLiteral("about");
    desktop::openPanel(_container, {*row.panel, id});
}

void SettingsPage::retranslate() {
    const i18n::AppLanguage language = _container.read(i18n::languageProvider)->state();
    const i18n::AppLocalizations l(language);
    for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it) {
        it.value()->setTitle(l.get(it.key()));
    }
    _tiles.value(QStringLiteral("language"))->setValue(language.displayName());
    _tiles.value(QStringLiteral("appearance"))
        ->setValue(themeModeText(_container.read(theme::themeModeProvider)->state(), l));
    refreshDevices();
}

void SettingsPage::refreshDevices() {
    const i18n::AppLanguage language = _container.read(i18n::languageProvider)->state();
    const settings_texts::DeviceCount count{_devices->isLoading(), _devices->value()};
    _tiles.value(QStringLiteral("devices"))->setValue(settings_texts::deviceCountText(count, language));
}

void SettingsPage::refreshVersion() {
    const std::optional<AppPackageInfo> info = _version->value().value_or(std::nullopt);
    _footer->setText(settings_texts::versionFooter(_version->isLoading() ? std::nullopt : info));
    QPalette pal = _footer->palette();
    pal.setColor(QPalette::WindowText, theme::AppTheme::isDark() ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97));
    _footer->setPalette(pal);
}

QString SettingsPage::footerText() const { return _footer->text(); }

void SettingsPage::refreshSelection() {
    const DesktopPanelType open = _container.read(desktopProfileProvider)->value().type;
    for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it) {
        const std::optional<DesktopPanelType> panel = _panels.value(it.key());
        it.value()->setSelected(_desktop && panel && *panel == open);
    }
}

void SettingsPage::showThemeSheet() {
    auto notifier = _container.read(theme::themeModeProvider);
    QList<SelectionOption> options;
    const std::pair<theme::ThemeMode, i18n::LiveText> modes[] = {
        {theme::ThemeMode::system, i18n::LiveText::key(u"theme_auto_switch_subtitle")},
        {theme::ThemeMode::light, QString()},
        {theme::ThemeMode::dark, QString()},
    };
    for (const auto &[mode, subtitle] : modes) {
        const theme::ThemeMode m = mode;
        options.append({i18n::LiveText::made([m] { return themeModeText(m, i18n::currentTexts()); }), subtitle,
                        notifier->state() == m,
                        [notifier, m] { (void)notifier->setThemeMode(m); }});
    }
    (void)ui::showBottomSheet(this, new SelectionSheet(i18n::LiveText::key(u"appearance"), options));
}

void SettingsPage::showLanguageSheet() {
    auto notifier = _container.read(i18n::languageProvider);
    QList<SelectionOption> options;
    for (const i18n::AppLanguage::Value v : i18n::AppLanguage::values()) {
        const i18n::AppLanguage language(v);
        options.append({language.displayName(), QString(), notifier->state() == v,
                        [notifier, language] { (void)notifier->setLanguage(language); }});
    }
    (void)ui::showBottomSheet(this, new SelectionSheet(i18n::LiveText::key(u"language"), options));
}

void SettingsPage::paintEvent(QPaintEvent *) {
    if (_desktop) return; // the home's sidebar paints behind the list
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
