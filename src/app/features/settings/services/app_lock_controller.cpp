/*
 * Covers the host window with a lock screen, disables the widgets beneath it and later undoes
 * both. Three triggers lead to lock(): a session resumed at start, the idle timer that input
 * pushes back, and the application-wide event filter when the window is left. Each asks
 * lockWanted() first. unlock() follows a matching passcode, a verified fingerprint or a sign-out,
 * and then restarts the idle timer. `_screen` doubles as the locked flag, so both coroutines test
 * it again after waiting.
 */
#include "features/settings/services/app_lock_controller.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/log/log.h"
#include "core/platform/device_owner_auth.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/auth_service.h"
#include "core/services/storage/preferences.h"
#include "core/ui/overlay_host.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/utils/security_rules.h"
#include "features/settings/widgets/app_lock_screen.h"

#include <QApplication>
#include <QCoroFuture>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

namespace {

platform::DeviceOwnerAuth *fingerprintReader() {
    return platform::PlatformRegistry::instance().get<platform::DeviceOwnerAuth>();
}

// These events count as use of the app and put off the idle lock. Mouse movement is among them, so
// moving the pointer without clicking is enough.
bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: return true;
    default: return false;
    }
}

// What widgets outside the lock screen must not receive. Unlike the idle set it includes releases,
// double clicks and context menus, and it lets mouse movement through.
bool reachesWidgets(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

} // namespace

AppLockController::AppLockController(AppContainer &container, QWidget *host)
    : QObject(host), _container(container), _host(host), _lastInputMs(scheduler().nowMs()) {
    _auth = container.read(authServiceProvider);
    connect(_auth.get(), &AuthService::stateChanged, this,
            [this](const AuthState &next, const AuthState &) { onAuthChanged(next); });
    connect(container.read(i18n::languageProvider).get(), &i18n::LanguageNotifier::stateChanged, this,
            [this] { retranslate(); });
    // Installed on the application rather than the host, so that input to dialogs and other
    // top-level windows is seen too.
    qApp->installEventFilter(this);
    // Starting signed out counts as a seen sign-out, so the sign-in that follows does not lock.
    // With any other status the flag stays false, and a later change to authenticated can still
    // lock.
    _signedOutSeen = _auth->state().status == AuthStatus::unauthenticated;
    // A session resumed at start is locked before its first frame.
    lockIfWanted();
}

AppLockController::~AppLockController() {
    qApp->removeEventFilter(this);
    if (_biometricRunning)
        if (auto *reader = fingerprintReader()) reader->cancelAuthentication();
}

PrivacySettings AppLockController::settings() const { return _container.read(privacySettingsProvider)->state(); }

// Reads the stored verifier on every call, so setting or removing a passcode takes effect without
// telling this class.
bool AppLockController::lockWanted() const {
    if (_auth->state().status != AuthStatus::authenticated || !settings().appLockEnabled) return false;
    const auto verifier = Preferences::instance().getString(QString::fromLatin1(security_rules::kAppLockVerifierKey));
    return verifier && !verifier->isEmpty();
}

void AppLockController::lockIfWanted() {
    if (!isLocked() && lockWanted()) lock();
}

void AppLockController::onAuthChanged(const AuthState &next) {
    switch (next.status) {
    case AuthStatus::unauthenticated:
        // Signing out ends the lock; the sign-in page has nothing to hide.
        _signedOutSeen = true;
        if (isLocked()) unlock();
        break;
    case AuthStatus::authenticated:
        // A password typed on the sign-in page is unlock enough; a session
        // resumed at start is not.
        if (!_signedOutSeen) lockIfWanted();
        break;
    default: break;
    }
}

// Callers must have checked isLocked(): a second call would add another screen and lose the
// pointer to the first.
void AppLockController::lock() {
    if (!_host) return;
    LOG_LINE("AppLock", QStringLiteral("Locked"));
    while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
    auto *screen = new AppLockScreen(_host);
    // From here isLocked() is true, so events set off by the steps below meet the locked branch of
    // the filter and cannot call lock() again.
    _screen = screen;
    // Everything already in the window stops taking input.
    for (QWidget *child : _host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A widget that was already disabled is not recorded, otherwise unlock() would enable
        // something other code had turned off. Direct children are enough, since Qt disables their
        // descendants with them.
        if (child == screen || !child->isEnabled()) continue;
        child->setEnabled(false);
        _disabled.append(child);
    }
    if (ui::OverlayHost *overlay = ui::OverlayHost::of(_host)) {
        overlay->setCover(screen);
    } else {
        screen->setGeometry(_host->rect());
        screen->show();
        screen->raise();
    }
    retranslate();
    const bool biometric = settings().biometricEnabled && fingerprintReader();
    screen->setBiometricAvailable(biometric);
    // The discarded task is not cancelled: a QCoro task starts at once and runs on without its
    // handle.
    screen->onSubmit = [this](QString passcode) { (void)checkPasscode(std::move(passcode)); };
    screen->onBiometric = [this] { (void)askBiometrics(); };
    screen->resetField();
    _idleCheck.cancel();
    if (biometric) (void)askBiometrics();
}

void AppLockController::unlock() {
    LOG_LINE("AppLock", QStringLiteral("Unlocked"));
    if (_biometricRunning)
        if (auto *reader = fingerprintReader()) reader->cancelAuthentication();
    // Takes the cover away only if it is still this screen; a different cover stays.
    if (ui::OverlayHost *overlay = _host ? ui::OverlayHost::of(_host) : nullptr)
        if (overlay->cover() == _screen) overlay->setCover(nullptr);
    if (_screen) {
        _screen->hide();
        // Deferred deletion lets any code of the screen still on the call stack return first.
        _screen->deleteLater();
    }
    _screen = nullptr;
    for (const QPointer<QWidget> &w : std::as_const(_disabled))
        if (w) w->setEnabled(true);
    _disabled.clear();
    _checking = false;
    // The unlock counts as input. Otherwise a window locked for longer than the delay would be due
    // to lock again immediately.
    _lastInputMs = scheduler().nowMs();
    scheduleIdleCheck();
}

void AppLockController::retranslate() {
    if (_screen) _screen->setTexts(i18n::AppLocalizations(_container.read(i18n::languageProvider)->state()));
}

// Only the time stamp moves with each event; a running timer is left alone and works out the rest
// when it fires.
void AppLockController::noteInput() {
    _lastInputMs = scheduler().nowMs();
    if (!_idleCheck.isActive()) scheduleIdleCheck();
}

void AppLockController::scheduleIdleCheck() {
    if (isLocked() || !lockWanted()) return;
    const std::optional<qint64> delay = security_rules::autoLockDelayMs(settings().autoLockTime);
    if (!delay) return; // "立即" locks when the window is left, not while it is used
    // With a delay of 60000 ms, last input at 100000 and now at 130000, the timer gets 30000 ms.
    // At 170000 the sum is -10000, which is raised to 0.
    const qint64 remaining = std::max<qint64>(0, _lastInputMs + *delay - scheduler().nowMs());
    QPointer<AppLockController> self(this);
    // Settings are read again on firing, as they may have changed. If a 60000 ms timer fires 20000
    // ms after the latest input, it does not lock but is set again for 40000 ms.
    _idleCheck = scheduler().singleShot(remaining, [self] {
        if (!self || self->isLocked() || !self->lockWanted()) return;
        const std::optional<qint64> delay = security_rules::autoLockDelayMs(self->settings().autoLockTime);
        if (delay && scheduler().nowMs() - self->_lastInputMs >= *delay) self->lock();
        else self->scheduleIdleCheck();
    });
}

// False for receivers that are not widgets. Qt passes input through the native window object
// first, and blocking it there would starve the lock screen as well.
bool AppLockController::outsideScreen(QObject *receiver) const {
    auto *w = qobject_cast<QWidget *>(receiver);
    return w && _screen && w != _screen && !_screen->isAncestorOf(w);
}

bool AppLockController::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (isInputEvent(type)) noteInput();
    if (isLocked()) {
        // Nothing behind the screen takes input, whatever has the focus.
        if (type == QEvent::Shortcut) return true;
        if (reachesWidgets(type) && outsideScreen(watched)) return true;
        return false;
    }
    // An empty delay means locking on leaving the window. A state change counts only if it ends
    // minimised, so maximising does not lock.
    if (_host && watched == _host->window() &&
        (type == QEvent::WindowDeactivate || type == QEvent::Hide ||
         (type == QEvent::WindowStateChange && _host->window()->isMinimized()))) {
        if (lockWanted() && !security_rules::autoLockDelayMs(settings().autoLockTime)) lock();
    }
    return false;
}

QCoro::Task<void> AppLockController::checkPasscode(QString passcode) {
    // One check at a time; a further submit during the derivation is ignored.
    if (_checking || !_screen) co_return;
    QPointer<AppLockController> self(this);
    _checking = true;
    _screen->setBusy(true);
    const QString verifier =
        Preferences::instance().getString(QString::fromLatin1(security_rules::kAppLockVerifierKey)).value_or(QString());
    // The slow key derivation runs on a pool thread; the window keeps answering.
    auto checking = QtConcurrent::run([verifier, passcode]() mutable {
        const bool ok = security_rules::verifierMatches(verifier, passcode);
        passcode.fill(QLatin1Char('\0'));
        return ok;
    });
    passcode.fill(QLatin1Char('\0'));
    const bool matches = co_await checking;
    // The controller or the screen may have gone during the wait, for instance through a sign-out,
    // and then the result is dropped.
    if (!self || !self->_screen) co_return;
    self->_checking = false;
    if (matches) {
        self->unlock();
        co_return;
    }
    self->_screen->setBusy(false);
    self->_screen->showError(
        i18n::AppLocalizations(self->_container.read(i18n::languageProvider)->state()).get(u"wrong_lock_passcode"));
    self->_screen->resetField();
}

QCoro::Task<void> AppLockController::askBiometrics() {
    platform::DeviceOwnerAuth *reader = fingerprintReader();
    if (!reader || _biometricRunning || !_screen) co_return;
    QPointer<AppLockController> self(this);
    _biometricRunning = true;
    const i18n::AppLocalizations l(_container.read(i18n::languageProvider)->state());
    const platform::BiometricOutcome outcome = co_await reader->authenticateBiometric(l.get(u"verify_to_unlock_app"));
    if (!self) co_return;
    // Cleared before the screen is tested, so that a later lock can ask the reader again even if
    // this answer came too late.
    self->_biometricRunning = false;
    if (!self->_screen) co_return;
    // Any other outcome shows nothing and leaves the passcode field as the way in.
    if (outcome == platform::BiometricOutcome::verified) self->unlock();
    else if (outcome == platform::BiometricOutcome::error) self->_screen->showError(l.get(u"biometric_failed"));
}

} // namespace lirune
