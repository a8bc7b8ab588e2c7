#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/platform/app_lifecycle.h"
#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

namespace lirune {

class AppContainer;
class AppLockController;
class ShellServices;
namespace router {
class AppRouter;
}
namespace ui {
class Navigator;
class OverlayHost;
} // namespace ui
namespace theme {
class ThemeModeNotifier;
class SystemColorScheme;
} // namespace theme
namespace i18n {
class LanguageNotifier;
}

// The root view: hosts the router's navigator in the chosen theme and
// language with the overlay layer above every page. After its first frame it
// wires the reactions that belong to no single screen (incoming calls, taps
// on notifications, forced logout, the update check), and it reacts to the
// application's lifecycle.
class LiruneApp final : public QWidget {
public:
    explicit LiruneApp(AppContainer &container, QWidget *parent = nullptr);
    ~LiruneApp() override;

    static constexpr const char *kForceLogoutMessage = "该设备的登录已被终止，请重新登录";
    static constexpr int kForceLogoutMessageMs = 4000;
    static constexpr qint64 kNotificationTapDelayMs = 300;
    static constexpr qint64 kUpdateCheckDelayMs = 1000;
    static constexpr qint64 kThemeFadeMs = 200;

    ui::OverlayHost *overlay() const { return _overlay; }
    AppLockController *appLock() const { return _appLock; }
    ui::Navigator *navigator() const { return _navigator; }
    bool afterFirstFrameDone() const { return _wired; }
    bool forceLogoutHandling() const { return _forceLogoutHandled; }

    void didChangeAppLifecycleState(platform::LifecycleState state);
    // Opens a chat from a tapped notification, as a "/chat/" route.
    void navigateToChat(const QString &chatId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme(bool animate);
    void onPageShown(QWidget *page);
    void afterFirstFrame();
    void setupCallCallbacks();
    void setupPushNotifications();
    void setupForceLogout();
    void checkForAppUpdate();
    QCoro::Task<void> handleForceLogout();
    QCoro::Task<void> runUpdateCheck();
    QCoro::Task<void> ensureBackgroundPersistence();

    AppContainer &_container;
    std::shared_ptr<router::AppRouter> _router;
    std::shared_ptr<theme::ThemeModeNotifier> _themeMode;
    std::shared_ptr<theme::SystemColorScheme> _systemScheme;
    std::shared_ptr<i18n::LanguageNotifier> _language;
    std::shared_ptr<ShellServices> _services;
    ui::Navigator *_navigator = nullptr;
    ui::OverlayHost *_overlay = nullptr;
    AppLockController *_appLock = nullptr;
    theme::Brightness _brightness = theme::Brightness::light;
    bool _firstFrame = false;
    bool _firstPageLogged = false;
    bool _wired = false;
    bool _forceLogoutHandled = false;
    TimerHandle _updateTimer;
    std::vector<TimerHandle> _pending; // notification taps, lifecycle follow-ups
    Listeners<QWidget *>::Subscription _pageShown;
    Listeners<platform::LifecycleState>::Subscription _lifecycle;
};

} // namespace lirune
