#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/router/auth_status_source.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

namespace lirune {

namespace ui {
class Animator;
}

// The page of "/": shown while the stored sign-in is restored. It sends one
// GET "/ping" (so that network access is asked for at once): after its first
// frame, or 100 ms after it is built if it has not been painted by then, and
// at the latest when it goes. 300 ms after
// the sign-in status has settled it goes to "/home" or "/login" unless the
// router's redirect has taken it away before.
class SplashPage final : public QWidget {
public:
    explicit SplashPage(QWidget *parent = nullptr);
    ~SplashPage() override;

    bool navigated() const { return _navigated; }
    bool permissionRequested() const { return _permissionRequested; }
    double entranceProgress() const;

    static constexpr qint64 kEntranceMs = 800;
    static constexpr qint64 kNavigateDelayMs = 300;
    // The ping of a page not painted by then goes without waiting for its frame.
    static constexpr qint64 kUnpaintedPingMs = 100;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void requestPermissions();
    void triggerNetworkPermission();
    void navigate(AuthStatus status);
    // Where the column (logo, texts, spinner) can draw at any point of its
    // entrance: animation frames repaint only there.
    QRect columnArea() const;
    static bool settled(AuthStatus s) {
        return s != AuthStatus::initial && s != AuthStatus::loading;
    }

    std::unique_ptr<ui::Animator> _entrance;
    Listeners<AuthStatus>::Subscription _statusSubscription;
    TimerHandle _navigateTimer;
    TimerHandle _spinnerTimer;
    TimerHandle _pingTimer;
    QPixmap _logo;
    bool _navigated = false;
    bool _permissionRequested = false;
    bool _pinged = false;
};

} // namespace lirune
