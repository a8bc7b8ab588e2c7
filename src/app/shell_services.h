#pragma once

#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/services/call/call_models.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace lirune::ui {
class Navigator;
}

namespace lirune {

class CallService;

// What the shell (root view, splash page) needs of the services around it:
// the REST client, the call service, the desktop notifications, the WebSocket
// service, the conversation state, the sign-in service, the system settings
// and the background service. This base does nothing; AppShellServices (the
// provider's default) reaches the real services, and tests override the
// provider with a recording fake.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Splash: GET "/ping" through the REST client without waiting; the answer
    // and every failure are ignored.
    virtual void pingBackend() {}

    // Root view build: reading the call service creates it, and with it the
    // WebSocket service and the call event handlers.
    virtual void ensureCallService() {}
    // The call service whose floating window the root view shows, if any.
    virtual std::shared_ptr<CallService> callService() { return nullptr; }
    // CallService::onIncomingCall.
    virtual void setIncomingCallHandler(std::function<void(const CallInfo &)>) {}
    // The call state when it is incoming with call info (for a resume).
    virtual std::optional<CallInfo> ringingCall() const { return std::nullopt; }
    // CallNavigation::openIncomingCallPage: pushes the incoming-call page
    // unless it or the call page is on top already.
    virtual void openIncomingCallPage(ui::Navigator &navigator, const CallInfo &call);

    // DesktopNotificationService.
    virtual void showIncomingCallNotification(const QString &callerName, bool isVideo, const QString &payload) {
        Q_UNUSED(callerName)
        Q_UNUSED(isVideo)
        Q_UNUSED(payload)
    }
    virtual void setNotificationTapHandler(std::function<void(const std::optional<QString> &payload)>) {}
    // WindowService::bringToFront: the window shown, restored and raised.
    virtual void bringWindowToFront();

    // WebSocketService::registerHandler (the handler gets the whole frame).
    virtual void registerWebSocketHandler(const QString &type, std::function<void(const Json &)> handler) {
        Q_UNUSED(type)
        Q_UNUSED(handler)
    }

    // ChatListNotifier::reset and ContactListNotifier::reset; false when the
    // reset failed.
    virtual bool resetChatList() { return true; }
    virtual bool resetContactList() { return true; }
    // The kind ("private", "group", "channel") of a chat from its chat list
    // row, or nothing when the chat is not in the list.
    virtual std::optional<QString> chatTypeOf(const QString &chatId) const {
        Q_UNUSED(chatId)
        return std::nullopt;
    }

    // AuthService::logout (the teardown; ends with the status unauthenticated).
    virtual QCoro::Task<void> logout() { co_return; }

    // Reading systemSettingsServiceProvider before the update check.
    virtual void readSystemSettingsService() {}

    // BackgroundService::isRunning and ::start.
    virtual QCoro::Task<bool> isBackgroundServiceRunning() { co_return false; }
    virtual QCoro::Task<void> startBackgroundService() { co_return; }
};

// The running application's services. Where a service is not built yet the
// operation is a marked SEAM that does nothing.
class AppShellServices final : public ShellServices {
public:
    explicit AppShellServices(AppContainer &container) : _container(container) {}
    void pingBackend() override;
    void ensureCallService() override;
    std::shared_ptr<CallService> callService() override;
    void setIncomingCallHandler(std::function<void(const CallInfo &)> handler) override;
    std::optional<CallInfo> ringingCall() const override;
    void showIncomingCallNotification(const QString &callerName, bool isVideo, const QString &payload) override;
    void setNotificationTapHandler(std::function<void(const std::optional<QString> &)> handler) override;
    void registerWebSocketHandler(const QString &type, std::function<void(const Json &)> handler) override;
    bool resetChatList() override;
    bool resetContactList() override;
    std::optional<QString> chatTypeOf(const QString &chatId) const override;
    QCoro::Task<void> logout() override;
    void readSystemSettingsService() override;
    QCoro::Task<bool> isBackgroundServiceRunning() override;
    QCoro::Task<void> startBackgroundService() override;

private:
    AppContainer &_container;
};

extern const Provider<ShellServices> shellServicesProvider;

} // namespace lirune
