#include "features/settings/pages/privacy_settings_page.h"

#include "features/settings/pages/blocked_users_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/platform/device_owner_auth.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/notification_sound_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "features/settings/pages/devices_page.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/settings_texts.h"
#include "features/settings/utils/privacy_choice_texts.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/page_top_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {

i18n::AppLocalizations privacyTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

} // namespace

PrivacySettingsPage::PrivacySettingsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop) {
    setObjectName(QStringLiteral("privacySettingsPage"));
    _texts = i18n::LiveTexts::of(this);
    _service = container.read(privacySettingsProvider);
    _devices = container.read(deviceCountProvider);

    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    if (bar) _texts->bindTo(bar, QStringLiteral("privacy"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();

    col->addWidget(makeSettingsSectionTitle(*_texts, QStringLiteral("privacy"), inner));
    auto *privacy = new SettingsCard(inner);
    addRow(privacy, QStringLiteral("online_status"))->onTap = [this] {
        auto service = _service;
        _showPrivacyPicker(u"online_status", _service->state().lastSeenVisibility,
                           [service](QString v) { (void)service->updateLastSeenVisibility(v); });
    };
    addRow(privacy, QStringLiteral("phone_number"))->onTap = [this] {
        auto service = _service;
        _showPrivacyPicker(u"phone_number", _service->state().phoneVisibility,
                           [service](QString v) { (void)service->updatePhoneVisibility(v); });
    };
    addRow(privacy, QStringLiteral("groups"))->onTap = [this] {
        auto service = _service;
        _showPrivacyPicker(u"groups", _service->state().groupInvitePermission,
                           [service](QString v) { (void)service->updateGroupInvitePermission(v); },
                           u"who_can_add_to_group");
    };
    col->addWidget(privacy);
    col->addWidget(makeSettingsSectionNote(*_texts, QStringLiteral("privacy_hint"), inner));
    col->addSpacing(16);

    col->addWidget(makeSettingsSectionTitle(*_texts, QStringLiteral("security"), inner));
    auto *security = new SettingsCard(inner);
    _securityCard = security;
    auto *twoStep = new SettingsSwitchRow(security);
    twoStep->setObjectName(QStringLiteral("privacySwitch_two_step_verification"));
    _texts->bindTo(twoStep, QStringLiteral("two_step_verification"), &SettingsSwitchRow::setTitle);
    _texts->bindTo(twoStep, QStringLiteral("add_extra_protection"), &SettingsSwitchRow::setSubtitle);
    twoStep->onChanged = [this](bool on) { (void)_toggleTwoStep(on); };
    security->addRow(twoStep);
    _switches.insert(QStringLiteral("two_step_verification"), twoStep);
    auto *biometric = new SettingsSwitchRow(security);
    biometric->setObjectName(QStringLiteral("privacySwitch_biometric_unlock"));
    _texts->bindTo(biometric, QStringLiteral("biometric_unlock"), &SettingsSwitchRow::setTitle);
    _texts->bindTo(biometric, QStringLiteral("use_biometric_to_unlock"), &SettingsSwitchRow::setSubtitle);
    biometric->onChanged = [this](bool on) { (void)_toggleBiometric(on); };
    biometric->setVisible(false);
    security->addRow(biometric);
    _switches.insert(QStringLiteral("biometric_unlock"), biometric);
    addRow(security, QStringLiteral("app_lock_password"))->onTap = [this] { (void)_showPasscodeDialog(); };
    addRow(security, QStringLiteral("auto_lock"))->onTap = [this] { _showAutoLockPicker(); };
    col->addWidget(security);
    col->addSpacing(16);

    col->addWidget(makeSettingsSectionTitle(*_texts, QStringLiteral("active_sessions"), inner));
    auto *sessions = new SettingsCard(inner);
    addRow(sessions, QStringLiteral("active_sessions"))->onTap = [this] { (void)openDevices(); };
    SettingsListRow *terminate = addRow(sessions, QStringLiteral("terminate_all_other_devices"));
    terminate->setTitleColor(QColor(0xFF3B30));
    terminate->onTap = [this] { (void)_showTerminateConfirm(); };
    col->addWidget(sessions);
    col->addSpacing(16);

    col->addWidget(makeSettingsSectionTitle(*_texts, QStringLiteral("account"), inner));
    auto *account = new SettingsCard(inner);
    addRow(account, QStringLiteral("auto_delete_account"))->onTap = [this] { _showAutoDeletePicker(); };
    col->addWidget(account);
    col->addWidget(makeSettingsSectionNote(*_texts, QStringLiteral("auto_delete_hint"), inner));
    col->addSpacing(16);

    auto *blocked = new SettingsCard(inner);
    addRow(blocked, QStringLiteral("blocked_users"))->onTap = [this] { (void)openBlockedUsers(); };
    col->addWidget(blocked);
    col->addSpacing(16);

    auto *danger = new SettingsCard(inner);
    SettingsListRow *del = addRow(danger, QStringLiteral("delete_my_account"));
    del->setTitleColor(QColor(0xFF3B30));
    del->onTap = [this] { (void)_showDeleteAccount(); };
    col->addWidget(danger);
    col->addStretch(1);

    _texts->onChange([this] { refresh(); }); // the values' texts
    connect(_service.get(), &PrivacySettingsService::stateChanged, this, [this] { refresh(); });
    _devicesSub = _devices->onChanged([this] { refresh(); });
    refresh();
    (void)_checkBiometrics();
    (void)_loadData();
}

PrivacySettingsPage::~PrivacySettingsPage() = default;

SettingsListRow *PrivacySettingsPage::addRow(QWidget *card, const QString &key) {
    auto *row = new SettingsListRow(card);
    row->setObjectName(QStringLiteral("privacyRow_") + key);
    _texts->bindTo(row, key, &SettingsListRow::setTitle);
    static_cast<SettingsCard *>(card)->addRow(row);
    _rows.insert(key, row);
    // Every row's tap gives a selection tap first.
    return row;
}

void PrivacySettingsPage::refresh() {
    const i18n::AppLocalizations l = privacyTexts(_container);
    const PrivacySettings &s = _service->state();
    _rows.value(QStringLiteral("online_status"))->setValue(privacy_choices::shownText(s.lastSeenVisibility, l));
    _rows.value(QStringLiteral("phone_number"))->setValue(privacy_choices::shownText(s.phoneVisibility, l));
    _rows.value(QStringLiteral("groups"))->setValue(privacy_choices::shownText(s.groupInvitePermission, l));
    _switches.value(QStringLiteral("two_step_verification"))->setValue(s.twoStepEnabled);
    _switches.value(QStringLiteral("biometric_unlock"))->setValue(s.biometricEnabled);
    _switches.value(QStringLiteral("biometric_unlock"))->setVisible(_biometricsAvailable);
    _rows.value(QStringLiteral("app_lock_password"))->setValue(s.appLockEnabled ? l.get(u"set") : l.get(u"not_set"));
    _rows.value(QStringLiteral("auto_lock"))->setValue(privacy_choices::shownText(s.autoLockTime, l));
    const settings_texts::DeviceCount count{_devices->isLoading(), _devices->value()};
    _rows.value(QStringLiteral("active_sessions"))
        ->setValue(settings_texts::deviceCountText(count, _container.read(i18n::languageProvider)->state()));
    _rows.value(QStringLiteral("auto_delete_account"))->setValue(privacy_choices::shownText(s.autoDeleteAccount, l));
    _rows.value(QStringLiteral("blocked_users"))
        ->setValue(_blockedLoading ? QStringLiteral("...") : QString::number(_blockedCount));
    _securityCard->update();
}

QCoro::Task<void> PrivacySettingsPage::_checkBiometrics() {
    QPointer<PrivacySettingsPage> self(this);
    bool available = false;
    if (auto *auth = platform::PlatformRegistry::instance().get<platform::DeviceOwnerAuth>())
        available = co_await auth->isBiometricHardwarePresent();
    if (!self) co_return;
    _biometricsAvailable = available;
    refresh();
}

QCoro::Task<void> PrivacySettingsPage::_loadData() {
    QPointer<PrivacySettingsPage> self(this);
    auto api = _container.read(apiClientProvider);
    const ApiResponse<Json> answer = co_await api->get(QStringLiteral("/user/blocked"));
    if (!self) co_return;
    if (answer.code == 0 && answer.data && !answer.data->is_null()) {
        const Json &data = *answer.data;
        const auto list = data.is_object() ? data.find("list") : data.end();
        _blockedCount = (data.is_object() && list != data.end() && list->is_array()) ? int(list->size()) : 0;
    } else if (answer.httpStatus == 0) {
        LOG_LINE("PrivacySettings", QStringLiteral("Load error: ") + answer.message);
    }
    _blockedLoading = false;
    refresh();
}

void PrivacySettingsPage::_showPrivacyPicker(const char16_t *titleKey, const QString &current,
                                             std::function<void(QString)> onSelect, const char16_t *descriptionKey) {
    GlobalHaptics::selection();
    QPointer<PrivacySettingsPage> self(this);
    QList<SelectionOption> options;
    for (const privacy_choices::Choice &c : privacy_choices::visibility()) {
        const QString choice = c.value;
        options.append({i18n::LiveText::key(c.key), QString(), choice == current, [self, onSelect, choice, titleKey] {
                            GlobalHaptics::selection();
                            onSelect(choice);
                            if (!self) return;
                            const i18n::AppLocalizations now = privacyTexts(self->_container);
                            ui::MessageBar::show(self,
                                                 now.get(u"privacy_updated_prefix") + now.get(titleKey) +
                                                     now.get(u"privacy_updated_suffix"),
                                                 {.durationMs = 1000});
                        }});
    }
    const i18n::LiveText heading = i18n::LiveText::made([titleKey, descriptionKey] {
        const i18n::AppLocalizations texts = i18n::currentTexts();
        return descriptionKey ? texts.get(descriptionKey) : texts.get(u"who_can_see_your") + texts.get(titleKey);
    });
    (void)ui::showBottomSheet(this, new SelectionSheet(heading, options));
}

void PrivacySettingsPage::_showAutoLockPicker() {
    GlobalHaptics::selection();
    auto service = _service;
    QList<SelectionOption> options;
    for (const privacy_choices::Choice &c : privacy_choices::autoLock()) {
        const QString choice = c.value;
        options.append({i18n::LiveText::key(c.key), QString(), choice == _service->state().autoLockTime, [service, choice] {
                            GlobalHaptics::selection();
                            (void)service->updateAutoLockTime(choice);
                        }});
    }
    (void)ui::showBottomSheet(this, new SelectionSheet(i18n::LiveText::key(u"auto_lock_time"), options));
}

void PrivacySettingsPage::_showAutoDeletePicker() {
    GlobalHaptics::selection();
    auto service = _service;
    QPointer<PrivacySettingsPage> self(this);
    QList<SelectionOption> options;
    for (const privacy_choices::Choice &c : privacy_choices::autoDelete()) {
        const QString choice = c.value;
        const char16_t *key = c.key;
        options.append({i18n::LiveText::key(key), QString(), choice == _service->state().autoDeleteAccount, [self, service, choice, key] {
                            GlobalHaptics::selection();
                            (void)service->updateAutoDeleteAccount(choice);
                            if (!self) return;
                            const i18n::AppLocalizations now = privacyTexts(self->_container);
                            ui::MessageBar::show(self, now.get(u"auto_delete_set_prefix") + now.get(key) +
                                                           now.get(u"auto_delete_set_suffix"));
                        }});
    }
    (void)ui::showBottomSheet(this, new SelectionSheet(i18n::LiveText::key(u"auto_delete_time"), options));
}

QCoro::Task<void> PrivacySettingsPage::_showTerminateConfirm() {
    QPointer<PrivacySettingsPage> self(this);
    GlobalHaptics::medium();
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"terminate_other_sessions");
    spec.message = i18n::LiveText::key(u"confirm_terminate_other_sessions");
    spec.confirmText = i18n::LiveText::key(u"terminate");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant answer = co_await confirm;
    if (!self || !answer.toBool()) co_return;
    auto api = _container.read(apiClientProvider);
    const ApiResponse<Json> result = co_await api->post(QStringLiteral("/user/sessions/terminate-others"));
    if (!self) co_return;
    if (result.code == 0) {
        ui::MessageBar::show(this, privacyTexts(_container).get(u"other_sessions_terminated"));
        _devices->refresh();
    } else if (result.httpStatus == 0) {
        ui::MessageBar::show(this, privacyTexts(_container).get(u"operation_failed_retry"));
    } else {
        ui::MessageBar::show(this, result.message);
    }
}

QCoro::Task<void> PrivacySettingsPage::openDevices() {
    GlobalHaptics::selection();
    if (ui::Navigator *nav = ui::Navigator::of(this))
        (void)nav->push(new DevicesPage(_container, false), ui::PageKind::slide);
    co_return;
}

QCoro::Task<void> PrivacySettingsPage::openBlockedUsers() {
    GlobalHaptics::selection();
    QPointer<PrivacySettingsPage> self(this);
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) co_return;
    auto closed = nav->push(new BlockedUsersPage(_container), ui::PageKind::slide);
    co_await closed;
    if (!self) co_return;
    co_await _loadData();
}

} // namespace lirune
