// The security flows of the privacy page: the app-lock passcode, the
// biometric switch, two-step verification and deleting the account. They
// record the user's choices; the app lock itself is the lock layer's job.
#include "features/settings/pages/privacy_settings_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/platform/device_owner_auth.h"
#include "core/platform/platform_registry.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/api/auth_service.h"
#include "core/services/notification_sound_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/utils/security_rules.h"
#include "features/settings/widgets/security_form_dialog.h"
#include "features/settings/widgets/settings_list_parts.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {
const QColor kSecurityRed(0xFF3B30);
const QColor kSecurityAccent = QColor::fromRgba(theme::kAccent);
constexpr const char *kPasscodeVerifierKey = security_rules::kAppLockVerifierKey;
constexpr const char *kTwoStepVerifierKey = "two_step_password_hash";
constexpr const char *kTwoStepHintKey = "two_step_password_hint";

void closeSecurityDialog(SecurityFormDialog &d, const QVariant &v) { d.finish(v); }
i18n::AppLocalizations securityFlowTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}
} // namespace

QCoro::Task<void> PrivacySettingsPage::_showPasscodeDialog() {
    QPointer<PrivacySettingsPage> self(this);
    const i18n::AppLocalizations l = securityFlowTexts(_container);
    const bool isSet = _service->state().appLockEnabled;
    QPointer<QWidget> bar(this);
    QList<SecurityFormDialog::Button> buttons{
        {l.get(u"cancel"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, QString()); }}};
    if (isSet)
        buttons.append({l.get(u"remove_passcode"), kSecurityRed,
                        [](SecurityFormDialog &d) { closeSecurityDialog(d, QStringLiteral("remove")); }});
    buttons.append({l.get(u"confirm"), kSecurityAccent, [bar, l](SecurityFormDialog &d) {
                        if (const auto error = security_rules::passcodeError(d.fieldText(0), d.fieldText(1), l)) {
                            if (bar) ui::MessageBar::show(bar, *error);
                            return;
                        }
                        closeSecurityDialog(d, QStringList{QStringLiteral("set"), d.fieldText(0)});
                    }});
    auto *dialog = new SecurityFormDialog(isSet ? l.get(u"change_lock_passcode") : l.get(u"set_app_lock_passcode"), {},
                                          {{l.get(u"password_label"), l.get(u"enter_six_digit_passcode"), true, 6, true},
                                           {l.get(u"confirm_password"), l.get(u"enter_password_again"), true, 6, true}},
                                          buttons);
    auto shown = ui::showDialog(this, dialog);
    const QVariant choice = co_await shown;
    if (!self) co_return;
    Preferences &prefs = Preferences::instance();
    QStringList set = choice.toStringList();
    if (set.size() == 2 && set[0] == QLatin1String("set")) {
        // Only the verifier of the passcode is kept. Deriving it takes a while
        // and the page may be closed meanwhile: the choice is still recorded.
        auto service = _service;
        const QString verifier = co_await security_rules::makeVerifierInBackground(set[1]);
        set[1].fill(QLatin1Char('\0'));
        if (!service->holdsCurrentAccount()) co_return; // signed out meanwhile: not the next account's passcode
        prefs.setString(QString::fromLatin1(kPasscodeVerifierKey), verifier);
        co_await service->updateAppLock(true);
        if (self) ui::MessageBar::show(this, l.get(u"lock_passcode_set"));
    } else if (choice.toString() == QLatin1String("remove")) {
        prefs.remove(QString::fromLatin1(kPasscodeVerifierKey));
        co_await _service->updateAppLock(false);
        if (self) ui::MessageBar::show(this, l.get(u"lock_passcode_removed"));
    }
}

QCoro::Task<void> PrivacySettingsPage::_toggleBiometric(bool enable) {
    QPointer<PrivacySettingsPage> self(this);
    const i18n::AppLocalizations l = securityFlowTexts(_container);
    auto service = _service;
    if (!enable) {
        co_await service->updateBiometric(false);
        if (self) ui::MessageBar::show(this, l.get(u"biometric_unlock_disabled"));
        co_return;
    }
    auto *auth = platform::PlatformRegistry::instance().get<platform::DeviceOwnerAuth>();
    platform::BiometricOutcome outcome = platform::BiometricOutcome::error;
    if (auth) outcome = co_await auth->authenticateBiometric(l.get(u"verify_to_enable_biometric"));
    if (outcome == platform::BiometricOutcome::verified) {
        co_await service->updateBiometric(true);
        if (self) ui::MessageBar::show(this, l.get(u"biometric_unlock_enabled"));
    } else if (outcome == platform::BiometricOutcome::error) {
        if (self) ui::MessageBar::show(this, l.get(u"biometric_failed"));
    }
}

QCoro::Task<void> PrivacySettingsPage::_toggleTwoStep(bool enable) {
    QPointer<PrivacySettingsPage> self(this);
    const i18n::AppLocalizations l = securityFlowTexts(_container);
    auto service = _service;
    if (!enable) {
        ui::ConfirmSpec spec;
        spec.title = i18n::LiveText::key(u"disable_two_step");
        spec.message = i18n::LiveText::key(u"confirm_disable_two_step");
        spec.confirmText = i18n::LiveText::key(u"close");
        spec.destructive = true;
        auto confirm = ui::showConfirmDialog(this, spec);
        const QVariant yes = co_await confirm;
        if (!self || !yes.toBool()) co_return;
        co_await service->updateTwoStep(false);
        if (self) ui::MessageBar::show(this, l.get(u"two_step_disabled"));
        co_return;
    }
    QPointer<QWidget> bar(this);
    auto *dialog = new SecurityFormDialog(
        l.get(u"set_two_step_password"), {},
        {{l.get(u"password_label"), l.get(u"enter_two_step_password"), true},
         {l.get(u"confirm_password"), l.get(u"enter_password_again"), true},
         {l.get(u"password_hint_optional"), l.get(u"password_hint_help"), false}},
        {{l.get(u"cancel"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, {}); }},
         {l.get(u"confirm"), kSecurityAccent, [bar, l](SecurityFormDialog &d) {
              if (const auto error = security_rules::twoStepPasswordError(d.fieldText(0), d.fieldText(1), l)) {
                  if (bar) ui::MessageBar::show(bar, *error);
                  return;
              }
              closeSecurityDialog(d, QStringList{d.fieldText(0), d.fieldText(2)});
          }}});
    auto shown = ui::showDialog(this, dialog);
    const QVariant result = co_await shown;
    if (!self || result.typeId() != QMetaType::QStringList) co_return;
    // Deriving the verifier and asking the server take a while: the switch
    // shows progress and ignores taps until the answer is in.
    SettingsSwitchRow *row = switchRow(QStringLiteral("two_step_verification"));
    row->setBusy(true);
    QStringList values = result.toStringList();
    const QString digest = security_rules::sha256Hex(values[0]);
    const QString hint = values[1];
    auto api = _container.read(apiClientProvider);
    const QString verifier = co_await security_rules::makeVerifierInBackground(values[0]);
    values[0].fill(QLatin1Char('\0'));
    if (!service->holdsCurrentAccount()) { // signed out meanwhile: not the next account's password
        if (self) row->setBusy(false);
        co_return;
    }
    Json body = Json::object();
    body["password_hash"] = digest.toStdString();
    body["hint"] = hint.toStdString();
    const ApiResponse<Json> answer = co_await api->post(QStringLiteral("/user/two-step"), body);
    if (self) row->setBusy(false);
    if (!answer.isSuccess()) {
        // Refused or unanswered: nothing is recorded, the switch stays off.
        if (self)
            ui::MessageBar::show(this, answer.message.isEmpty() ? l.get(u"network_error") : answer.message);
        co_return;
    }
    if (!service->holdsCurrentAccount()) co_return;
    Preferences &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kTwoStepVerifierKey), verifier);
    if (!hint.isEmpty()) prefs.setString(QString::fromLatin1(kTwoStepHintKey), hint);
    co_await service->updateTwoStep(true);
    if (self) ui::MessageBar::show(this, l.get(u"two_step_enabled"));
}

QCoro::Task<void> PrivacySettingsPage::_showDeleteAccount() {
    QPointer<PrivacySettingsPage> self(this);
    const i18n::AppLocalizations l = securityFlowTexts(_container);
    GlobalHaptics::medium();
    ui::ConfirmSpec first;
    first.title = i18n::LiveText::key(u"delete_account_title");
    first.message = i18n::LiveText::key(u"delete_account_warning");
    first.confirmText = i18n::LiveText::key(u"continue_action");
    first.destructive = true;
    auto go = ui::showConfirmDialog(this, first);
    const QVariant goOn = co_await go;
    if (!self || !goOn.toBool()) co_return;

    QPointer<QWidget> bar(this);
    auto *dialog = new SecurityFormDialog(
        l.get(u"confirm_delete_title"), l.get(u"type_delete_to_confirm"),
        {{QString(), l.get(u"enter_delete"), false}},
        {{l.get(u"cancel"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, false); }},
         {l.get(u"delete_account_title"), kSecurityRed, [bar, l](SecurityFormDialog &d) {
              if (d.fieldText(0) != QLatin1String("DELETE")) {
                  if (bar) ui::MessageBar::show(bar, l.get(u"enter_delete_exactly"));
                  return;
              }
              closeSecurityDialog(d, true);
          }}});
    auto finalStep = ui::showDialog(this, dialog);
    const QVariant confirmed = co_await finalStep;
    if (!self || !confirmed.toBool()) co_return;

    auto *progress = new QLabel(QStringLiteral("…"));
    progress->setObjectName(QStringLiteral("deleteAccountProgress"));
    progress->setAlignment(Qt::AlignCenter);
    progress->setFixedSize(96, 96);
    ui::ModalOptions modal;
    modal.barrierDismissible = false;
    QPointer<QLabel> progressCard(progress);
    (void)ui::showDialog(this, progress, modal);
    auto api = _container.read(apiClientProvider);
    auto auth = _container.read(authServiceProvider);
    const QString account = auth->state().user ? auth->state().user->uuid : Preferences::instance().account();
    // Sent once: a lost answer may come from an account already deleted.
    RequestOptions once;
    once.sendOnce = true;
    const ApiResponse<Json> answer = co_await api->del(QStringLiteral("/user/account"), once);
    if (progressCard) ui::ModalRoute::closeFrom(progressCard);
    if (answer.code == 0) {
        // The account is gone whether or not this page still is.
        Preferences::instance().clearForDeletedAccount(account);
        Preferences::instance().flush();
        (void)auth->logout();
        if (!self) co_return;
        ui::MessageBar::show(this, l.get(u"account_deleted"));
        if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/login"));
        co_return;
    }
    if (!self) co_return;
    if (answer.httpStatus == 0) {
        ui::MessageBar::show(this, l.get(u"delete_failed_retry"));
    } else {
        ui::MessageBar::show(this, answer.message);
    }
}

} // namespace lirune
