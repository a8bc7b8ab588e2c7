/*
 * Builds the root view and connects it to the services around it. The constructor sets up overlay,
 * theme, language, navigator, lifecycle subscription and app lock; the first page the navigator
 * reports then posts afterFirstFrame, which installs the call, notification and logout handlers
 * and starts the update timer. Handlers given to the services and jobs given to the scheduler hold
 * a QPointer, so one that runs after the view is gone leaves it alone. Changes of the theme mode
 * and of the system scheme both end in applyTheme.
 */
#include "lirune_app.h"

#include "app_update_checker.h"
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/toolkit_translations.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/ui/animation.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/call/widgets/call_overlay_wrapper.h"
#include "features/settings/services/app_lock_controller.h"
#include "shell_services.h"

#include <QPainter>
#include <QPointer>

namespace lirune {
namespace {

// The old look fading out over the new theme.
class ThemeFadeLayer final : public QWidget {
public:
    // Holds a picture of the view and lets it fade away by itself. Mouse events pass through to
    // the pages below, so the view stays usable during the fade.
    explicit ThemeFadeLayer(QPixmap before) : _before(std::move(before)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        _fade.setDuration(LiruneApp::kThemeFadeMs);
        _fade.setCurves(ui::curves::easeInOut);
        _fade.onTick([this] { update(); });
        // The callback comes from _fade, a member of this layer, so deletion is put off until
        // control is back in the event loop; deleting at once would destroy the animator while it
        // is still running.
        _fade.onFinished([this](bool) { deleteLater(); });
        _fade.forward(0.0);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The picture is as opaque as the fade has left to go: at an eased progress of 0.25 it is
        // drawn at 0.75.
        p.setOpacity(1.0 - _fade.curved());
        p.drawPixmap(0, 0, _before);
    }

private:
    QPixmap _before;
    ui::Animator _fade;
};

} // namespace

// The order matters: the overlay must exist before the call window is inserted and before a theme
// change can add a fade layer, and both theme sources must be read before applyTheme uses them.
// The providers' objects are kept as shared pointers, so they live at least as long as the view.
LiruneApp::LiruneApp(AppContainer &container, QWidget *parent) : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("liruneApp"));
    setWindowTitle(QStringLiteral("Lirune"));
    _overlay = new ui::OverlayHost(this);

    // The first build: theme mode and language (their stored choices load
    // now), the router (and with it the sign-in status), the call service.
    _themeMode = _container.read(theme::themeModeProvider);
    _systemScheme = _container.read(theme::systemColorSchemeProvider);
    _language = _container.read(i18n::languageProvider);
    _router = _container.read(router::appRouterProvider);
    _services = _container.read(shellServicesProvider);
    // Comes before callService() is asked for below; if that still gives null, no call window is
    // added.
    _services->ensureCallService();

    QLocale::setDefault(_language->state().locale());
    i18n::installToolkitTranslations(_language->state());
    QObject::connect(_language.get(), &i18n::LanguageNotifier::stateChanged, this,
                     [](i18n::AppLanguage::Value language) { i18n::installToolkitTranslations(language); });
    // Without animation the check for an unchanged brightness is skipped. That is needed here:
    // _brightness starts as light, so a light theme would otherwise count as already applied.
    applyTheme(false);
    QObject::connect(_themeMode.get(), &theme::ThemeModeNotifier::stateChanged, this, [this] { applyTheme(true); });
    QObject::connect(_systemScheme.get(), &theme::SystemColorScheme::changed, this, [this] { applyTheme(true); });

    // The floating call window lies above every page and dialog.
    if (auto calls = _services->callService()) _overlay->insertTopmost(new CallOverlayWrapper(calls));
    _navigator = _router->navigator();
    // The view takes ownership of the router's navigator. Qt hides a widget when its parent
    // changes, hence the explicit show() after it.
    _navigator->setParent(this);
    _navigator->setGeometry(rect());
    _navigator->show();
    _pageShown = _navigator->onPageShown([this](QWidget *page) { onPageShown(page); });

    if (auto *lifecycle = platform::registry().get<platform::AppLifecycle>()) {
        _lifecycle = lifecycle->onChanged([this](platform::LifecycleState s) { didChangeAppLifecycleState(s); });
    }
    // Last: a resumed session with the app lock on is covered before the first frame.
    _appLock = new AppLockController(_container, this);
}

LiruneApp::~LiruneApp() {
    // Before the window hides itself, which the lock would take for leaving it.
    delete _appLock;
    // Both callbacks capture a bare this, so the subscriptions end here, before the base class
    // takes the child widgets down.
    _pageShown.reset();
    _lifecycle.reset();
}

void LiruneApp::resizeEvent(QResizeEvent *) {
    // The navigator is null until the constructor has fetched it from the router, so an earlier
    // resize is ignored.
    if (_navigator) _navigator->setGeometry(rect());
}

// Takes a picture of the old look, switches the theme, then lays the picture over the result to
// fade out. The picture has to come first, since afterwards only the new look can be grabbed. An
// animated call that resolves to the brightness already in use returns early and starts no fade.
void LiruneApp::applyTheme(bool animate) {
    const theme::Brightness b = theme::resolveBrightness(_themeMode->state(), _systemScheme->brightness());
    if (animate && b == _brightness) return;
    QPixmap before;
    // A hidden or empty view has nothing to fade from; the pixmap then stays null and the theme
    // changes at once.
    if (animate && isVisible() && width() > 0 && height() > 0) before = grab();
    _brightness = b;
    theme::AppTheme::apply(theme::AppTheme::forBrightness(b));
    if (!before.isNull()) _overlay->insert(new ThemeFadeLayer(std::move(before)));
    update();
}

// Runs for each page the navigator reports. The location is filled in only when that page is the
// navigator's top one; otherwise it stays empty and the second log line waits for a later page.
void LiruneApp::onPageShown(QWidget *page) {
    const ui::RouteSettings *top = _navigator ? _navigator->topSettings() : nullptr;
    const QString location = top && _navigator->topPage() == page ? top->matchedLocation : QString();
    if (!_firstFrame) {
        _firstFrame = true;
        LOG_LINE("App", QStringLiteral("First frame"));
        QPointer<LiruneApp> self(this);
        // Posted, not called, so that the wiring stays out of the navigator's own callback.
        scheduler().post([self] {
            if (self) self->afterFirstFrame();
        });
    }
    // The root location does not count: a start at "/" followed by "/login" logs "First frame of
    // /login".
    if (!_firstPageLogged && !location.isEmpty() && location != QLatin1String("/")) {
        _firstPageLogged = true;
        LOG_LINE("App", QStringLiteral("First frame of ") + location);
    }
}

void LiruneApp::afterFirstFrame() {
    // Keeps the handlers from being registered twice and the update timer from being started
    // again.
    if (_wired) return;
    _wired = true;
    setupCallCallbacks();
    setupPushNotifications();
    setupForceLogout();
    checkForAppUpdate();
}

void LiruneApp::setupCallCallbacks() {
    QPointer<LiruneApp> self(this);
    _services->setIncomingCallHandler([self](const CallInfo &call) {
        if (!self) return;
        LOG_LINE("App", QStringLiteral("onIncomingCall triggered, showing IncomingCallPage"));
        // The payload marks the notification as a call: id 17 gives "call:17". The tap handler
        // knows the prefix and then only raises the window, without trying to open a chat by that
        // name.
        self->_services->showIncomingCallNotification(call.peerName, call.isVideo(),
                                                      QStringLiteral("call:") + QString::number(call.callId));
        ui::Navigator *nav = router::rootNavigatorKey.currentState();
        LOG_LINE("App", QStringLiteral("Navigator: ") +
                            (nav ? QStringLiteral("NavigatorState(depth %1)").arg(nav->depth()) : QStringLiteral("null")));
        // The notification is already out at this point, so only the page is skipped; the resumed
        // branch of didChangeAppLifecycleState can still open it while the call is ringing.
        if (!nav) {
            LOG_LINE("App", QStringLiteral("ERROR: Navigator is null!"));
            return;
        }
        self->_services->openIncomingCallPage(*nav, call);
    });
}

void LiruneApp::setupPushNotifications() {
    QPointer<LiruneApp> self(this);
    _services->setNotificationTapHandler([self](const std::optional<QString> &payload) {
        LOG_LINE("DesktopNotification",
                 QStringLiteral("Notification tapped: ") + (payload ? *payload : QStringLiteral("null")));
        if (!self) return;
        // A click on a notification brings the window out of the tray, out
        // of its minimised state or from behind other windows.
        self->_services->bringWindowToFront();
        if (!payload || payload->isEmpty() || payload->startsWith(QLatin1String("call:"))) return;
        const QString chatId = *payload;
        // Timers that have run are dropped before a new one is added, so the list does not grow
        // with every tap.
        std::erase_if(self->_pending, [](const TimerHandle &t) { return !t.isActive(); });
        // The id is copied into the job because the payload reference is only good during the tap.
        // Two quick taps get a timer each, so both chats are opened.
        self->_pending.push_back(scheduler().singleShot(kNotificationTapDelayMs, [self, chatId] {
            if (self) self->navigateToChat(chatId);
        }));
    });
}

void LiruneApp::navigateToChat(const QString &chatId) {
    // The chat opens with its real kind when the chat list knows it.
    const QString type = _services->chatTypeOf(chatId).value_or(QStringLiteral("private"));
    LOG_LINE("Push", QStringLiteral("Navigating to chat: ") + chatId + QStringLiteral(" (type: ") + type +
                         QStringLiteral(")"));
    router::AppNavigation::openChatWithRouter(*_router, chatId, type);
}

void LiruneApp::setupForceLogout() {
    QPointer<LiruneApp> self(this);
    _services->registerWebSocketHandler(QStringLiteral("force_logout"), [self](const Json &) {
        if (self) self->handleForceLogout();
    });
}

// Resets the lists, tells the user, then waits for the logout. The flag is set before the first
// suspension, so a second "force_logout" arriving during the wait returns at once.
QCoro::Task<void> LiruneApp::handleForceLogout() {
    // One logout at a time; a later "force_logout" (after a new sign-in) is
    // honoured again.
    if (_forceLogoutHandled) co_return;
    _forceLogoutHandled = true;
    QPointer<LiruneApp> self(this);
    // The coroutine holds its own reference to the services because the view, and _services with
    // it, may be destroyed during the await.
    auto services = _services;
    LOG_LINE("App", QStringLiteral("force_logout received, logging out"));
    // The contact list is reset only when resetChatList() returns true.
    if (services->resetChatList()) services->resetContactList();
    // Without a root context there is nowhere to show the message, but the logout still goes
    // ahead.
    if (QWidget *context = router::rootNavigatorKey.currentContext()) {
        ui::MessageBarOptions options;
        options.durationMs = kForceLogoutMessageMs;
        ui::MessageBar::show(context, QString::fromUtf8(kForceLogoutMessage), options);
    }
    co_await services->logout();
    if (self) self->_forceLogoutHandled = false;
}

void LiruneApp::checkForAppUpdate() {
    QPointer<LiruneApp> self(this);
    _updateTimer = scheduler().singleShot(kUpdateCheckDelayMs, [self] {
        // The context is looked up when the delay ends, not when it starts. If there is none by
        // then, the check is dropped for this view, as afterFirstFrame does not run a second time.
        if (self && router::rootNavigatorKey.currentContext()) self->runUpdateCheck();
    });
}

QCoro::Task<void> LiruneApp::runUpdateCheck() {
    _services->readSystemSettingsService();
    co_await AppUpdateChecker::checkAndPrompt();
}

// Both reactions are posted and look up their state when they run. A call that stops ringing
// between the event and the job therefore opens no page.
void LiruneApp::didChangeAppLifecycleState(platform::LifecycleState state) {
    QPointer<LiruneApp> self(this);
    switch (state) {
    case platform::LifecycleState::resumed:
        scheduler().post([self] {
            if (!self) return;
            ui::Navigator *nav = router::rootNavigatorKey.currentState();
            const auto call = self->_services->ringingCall();
            if (nav && call) self->_services->openIncomingCallPage(*nav, *call);
        });
        break;
    case platform::LifecycleState::paused:
    case platform::LifecycleState::inactive:
        scheduler().post([self] {
            if (self) self->ensureBackgroundPersistence();
        });
        break;
    default: break;
    }
}

QCoro::Task<void> LiruneApp::ensureBackgroundPersistence() {
    auto services = _services;
    // Asks first, so a service that is already running is not started again. The local copy of the
    // pointer keeps the services alive across both awaits.
    if (!co_await services->isBackgroundServiceRunning()) co_await services->startBackgroundService();
}

} // namespace lirune
