// The security flows of the privacy page: the app-lock passcode, the
// biometric switch, two-step verification and deleting the account. They
// record the user's choices; nothing here locks the application.
#include "features/settings/pages/privacy_settings_page.h"

#include "core/di/app_container.h"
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

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {
const QColor kSecurityRed(0xFF3B30);
const QColor kSecurityAccent = QColor::fromRgba(theme::kAccent);
constexpr const char *kPasscodeVerifierKey = "app_lock_passcode_hash";
constexpr const char *kTwoStepVerifierKey = "two_step_password_hash";
constexpr const char *kTwoStepHintKey = "two_step_password_hint";

void closeSecurityDialog(SecurityFormDialog &d, const QVariant &v) { d.finish(v); }
} // namespace

QCoro::Task<void> PrivacySettingsPage::_showPasscodeDialog() {
    QPointer<PrivacySettingsPage> self(this);
    const bool isSet = _service->state().appLockEnabled;
    QPointer<QWidget> bar(this);
    QList<SecurityFormDialog::Button> buttons{
        {QStringLiteral("取消"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, QString()); }}};
    if (isSet)
        buttons.append({QStringLiteral("移除密码"), kSecurityRed,
                        [](SecurityFormDialog &d) { closeSecurityDialog(d, QStringLiteral("remove")); }});
    buttons.append({QStringLiteral("确定"), kSecurityAccent, [bar](SecurityFormDialog &d) {
                        if (const auto error = security_rules::passcodeError(d.fieldText(0), d.fieldText(1))) {
                            if (bar) ui::MessageBar::show(bar, *error);
                            return;
                        }
                        closeSecurityDialog(d, QStringList{QStringLiteral("set"), d.fieldText(0)});
                    }});
    auto *dialog = new SecurityFormDialog(isSet ? QStringLiteral("修改锁定密码") : QStringLiteral("设置应用锁定密码"), {},
                                          {{QStringLiteral("密码"), QStringLiteral("输入6位数字密码"), true, 6, true},
                                           {QStringLiteral("确认密码"), QStringLiteral("再次输入密码"), true, 6, true}},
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
        prefs.setString(QString::fromLatin1(kPasscodeVerifierKey), verifier);
        co_await service->updateAppLock(true);
        if (self) ui::MessageBar::show(this, QStringLiteral("已设置锁定密码"));
    } else if (choice.toString() == QLatin1String("remove")) {
        prefs.remove(QString::fromLatin1(kPasscodeVerifierKey));
        co_await _service->updateAppLock(false);
        if (self) ui::MessageBar::show(this, QStringLiteral("已移除锁定密码"));
    }
}

QCoro::Task<void> PrivacySettingsPage::_toggleBiometric(bool enable) {
    QPointer<PrivacySettingsPage> self(this);
    auto service = _service;
    if (!enable) {
        co_await service->updateBiometric(false);
        if (self) ui::MessageBar::show(this, QStringLiteral("已关闭生物识别解锁"));
        co_return;
    }
    auto *auth = platform::PlatformRegistry::instance().get<platform::DeviceOwnerAuth>();
    platform::BiometricOutcome outcome = platform::BiometricOutcome::error;
    if (auth) outcome = co_await auth->authenticateBiometric(QStringLiteral("验证身份以启用生物识别解锁"));
    if (outcome == platform::BiometricOutcome::verified) {
        co_await service->updateBiometric(true);
        if (self) ui::MessageBar::show(this, QStringLiteral("已启用生物识别解锁"));
    } else if (outcome == platform::BiometricOutcome::error) {
        if (self) ui::MessageBar::show(this, QStringLiteral("生物识别验证失败"));
    }
}

QCoro::Task<void> PrivacySettingsPage::_toggleTwoStep(bool enable) {
    QPointer<PrivacySettingsPage> self(this);
    auto service = _service;
    if (!enable) {
        ui::ConfirmSpec spec;
        spec.title = QStringLiteral("关闭两步验证");
        spec.message = QStringLiteral("确定要关闭两步验证吗？这将降低账号的安全性。");
        spec.confirmText = QStringLiteral("关闭");
        spec.destructive = true;
        auto confirm = ui::showConfirmDialog(this, spec);
        const QVariant yes = co_await confirm;
        if (!self || !yes.toBool()) co_return;
        co_await service->updateTwoStep(false);
        if (self) ui::MessageBar::show(this, QStringLiteral("已关闭两步验证"));
        co_return;
    }
    QPointer<QWidget> bar(this);
    auto *dialog = new SecurityFormDialog(
        QStringLiteral("设置两步验证密码"), {},
        {{QStringLiteral("密码"), QStringLiteral("输入两步验证密码"), true},
         {QStringLiteral("确认密码"), QStringLiteral("再次输入密码"), true},
         {QStringLiteral("密码提示（可选）"), QStringLiteral("帮助你记住密码"), false}},
        {{QStringLiteral("取消"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, {}); }},
         {QStringLiteral("确定"), kSecurityAccent, [bar](SecurityFormDialog &d) {
              if (const auto error = security_rules::twoStepPasswordError(d.fieldText(0), d.fieldText(1))) {
                  if (bar) ui::MessageBar::show(bar, *error);
                  return;
              }
              closeSecurityDialog(d, QStringList{d.fieldText(0), d.fieldText(2)});
          }}});
    auto shown = ui::showDialog(this, dialog);
    const QVariant result = co_await shown;
    if (!self || result.typeId() != QMetaType::QStringList) co_return;
    QStringList values = result.toStringList();
    const QString digest = security_rules::sha256Hex(values[0]);
    const QString hint = values[1];
    auto api = _container.read(apiClientProvider);
    const QString verifier = co_await security_rules::makeVerifierInBackground(values[0]);
    values[0].fill(QLatin1Char('\0'));
    Preferences &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kTwoStepVerifierKey), verifier);
    if (!hint.isEmpty()) prefs.setString(QString::fromLatin1(kTwoStepHintKey), hint);
    Json body = Json::object();
    body["password_hash"] = digest.toStdString();
    body["hint"] = hint.toStdString();
    co_await api->post(QStringLiteral("/user/two-step"), body);
    co_await service->updateTwoStep(true);
    if (self) ui::MessageBar::show(this, QStringLiteral("已开启两步验证"));
}

QCoro::Task<void> PrivacySettingsPage::_showDeleteAccount() {
    QPointer<PrivacySettingsPage> self(this);
    GlobalHaptics::medium();
    ui::ConfirmSpec first;
    first.title = QStringLiteral("删除账号");
    first.message = QStringLiteral("⚠️ 警告：此操作不可逆！\n\n删除账号后，你的所有聊天记录、群组、频道等数据将被永久删除，无法恢复。");
    first.confirmText = QStringLiteral("继续");
    first.destructive = true;
    auto go = ui::showConfirmDialog(this, first);
    const QVariant goOn = co_await go;
    if (!self || !goOn.toBool()) co_return;

    QPointer<QWidget> bar(this);
    auto *dialog = new SecurityFormDialog(
        QStringLiteral("确认删除"), QStringLiteral("请输入 \"DELETE\" 确认删除账号"),
        {{QString(), QStringLiteral("输入 DELETE"), false}},
        {{QStringLiteral("取消"), {}, [](SecurityFormDialog &d) { closeSecurityDialog(d, false); }},
         {QStringLiteral("删除账号"), kSecurityRed, [bar](SecurityFormDialog &d) {
              if (d.fieldText(0) != QLatin1String("DELETE")) {
                  if (bar) ui::MessageBar::show(bar, QStringLiteral("请正确输入 DELETE"));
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
    const ApiResponse<Json> answer = co_await api->del(QStringLiteral("/user/account"));
    if (progressCard) ui::ModalRoute::closeFrom(progressCard);
    if (!self) co_return;
    if (answer.code == 0) {
        Preferences::instance().clear();
        Preferences::instance().flush();
        auto auth = _container.read(authServiceProvider);
        (void)auth->logout();
        if (!self) co_return;
        ui::MessageBar::show(this, QStringLiteral("账号已删除"));
        if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/login"));
    } else if (answer.httpStatus == 0) {
        ui::MessageBar::show(this, QStringLiteral("删除失败，请重试"));
    } else {
        ui::MessageBar::show(this, answer.message);
    }
}

} // namespace lirune
