#pragma once

#include "core/async/scheduler.h"
#include "features/settings/widgets/app_lock_screen.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace lirune {

class AppContainer;
class AuthService;
struct AuthState;
struct PrivacySettings;

// Locks the window while the signed-in user's app lock is on: the lock
// screen covers it when a stored session is resumed at start, after the
// auto-lock delay without input, and, with "立即", as soon as the window is
// hidden, minimised or loses focus. While locked nothing below the screen
// takes the pointer or the keyboard. The passcode is checked against the
// stored verifier off the UI thread; with biometric unlock on, the
// fingerprint reader may unlock too.
class AppLockController final : public QObject {
public:
    // `host` is the root view; its overlay host keeps the screen above
    // every page, dialog and floating window.
    AppLockController(AppContainer &container, QWidget *host);
    ~AppLockController() override;

    bool isLocked() const { return _screen != nullptr; }
    AppLockScreen *screen() const { return _screen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PrivacySettings settings() const;
    // Signed in, the app lock on and a verifier to check against.
    bool lockWanted() const;
    void lockIfWanted();
    void lock();
    void unlock();
    void noteInput();
    void scheduleIdleCheck();
    void onAuthChanged(const AuthState &next);
    void retranslate();
    bool outsideScreen(QObject *receiver) const;
    QCoro::Task<void> checkPasscode(QString passcode);
    QCoro::Task<void> askBiometrics();

    AppContainer &_container;
    QPointer<QWidget> _host;
    QPointer<AppLockScreen> _screen;
    QList<QPointer<QWidget>> _disabled; // what the lock disabled, enabled again by the unlock
    std::shared_ptr<AuthService> _auth;
    bool _signedOutSeen = false;
    bool _checking = false;
    bool _biometricRunning = false;
    qint64 _lastInputMs = 0;
    TimerHandle _idleCheck;
};

} // namespace lirune
