#include "shell_services.h"

#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/background_service.h"
#include "core/services/call/call_service.h"
#include "core/services/desktop/window_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/ui/navigator.h"
#include "features/call/call_navigation.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "shared/providers/contact_list_notifier.h"

namespace lirune {

void ShellServices::openIncomingCallPage(ui::Navigator &navigator, const CallInfo &call) {
    CallNavigation::openIncomingCallPage(navigator, call);
}

void ShellServices::bringWindowToFront() { WindowService::instance().bringToFront(); }

void AppShellServices::pingBackend() {
    // Fire and forget: the request runs on; its answer is dropped.
    auto client = _container.read(apiClientProvider);
    [](std::shared_ptr<ApiClient> c) -> QCoro::Task<void> { (void)co_await c->get(QStringLiteral("/ping")); }(client);
}

void AppShellServices::ensureCallService() {
    // The call service and, with it, the WebSocket service (which connects as
    // soon as the sign-in state is authenticated), so pushes reach every screen.
    (void)_container.read(callServiceProvider);
    (void)_container.read(webSocketServiceProvider);
}

std::shared_ptr<CallService> AppShellServices::callService() { return _container.read(callServiceProvider); }

void AppShellServices::setIncomingCallHandler(std::function<void(const CallInfo &)> handler) {
    _container.read(callServiceProvider)->onIncomingCall = std::move(handler);
}

std::optional<CallInfo> AppShellServices::ringingCall() const {
    auto calls = _container.peek(callServiceProvider);
    if (!calls || calls->state().state != CallState::incoming || !calls->state().callInfo) return std::nullopt;
    return calls->state().callInfo;
}

void AppShellServices::showIncomingCallNotification(const QString &callerName, bool isVideo, const QString &payload) {
    (void)DesktopNotificationService::instance().showIncomingCallNotification(callerName, isVideo, payload);
}

void AppShellServices::setNotificationTapHandler(std::function<void(const std::optional<QString> &)> handler) {
    DesktopNotificationService::instance().onTap = [handler](std::optional<QString> payload) { handler(payload); };
}

void AppShellServices::registerWebSocketHandler(const QString &type, std::function<void(const Json &)> handler) {
    (void)_container.read(webSocketServiceProvider)->registerHandler(type, WSHandlerFn(std::move(handler)));
}

QCoro::Task<void> AppShellServices::logout() {
    auto auth = _container.read(authServiceProvider);
    co_await auth->logout();
}

void AppShellServices::readSystemSettingsService() { (void)_container.read(systemSettingsServiceProvider); }

const Provider<ShellServices> shellServicesProvider{
    "shellServicesProvider",
    [](AppContainer &c) -> std::shared_ptr<ShellServices> { return std::make_shared<AppShellServices>(c); }};

// Lists that were never built hold nothing to reset.
bool AppShellServices::resetChatList() {
    try {
        if (auto list = _container.peek(chatListProvider)) list->reset();
        return true;
    } catch (const std::exception &e) {
        LOG_LINE("App", QStringLiteral("Failed to reset chat list: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool AppShellServices::resetContactList() {
    try {
        if (auto contacts = _container.peek(contactListProvider)) contacts->reset();
        return true;
    } catch (const std::exception &e) {
        LOG_LINE("App", QStringLiteral("Failed to reset contact list: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<QString> AppShellServices::chatTypeOf(const QString &chatId) const {
    auto list = _container.peek(chatListProvider);
    if (!list) return std::nullopt;
    const ChatItem *row = list->rowInMap(chatId);
    if (!row) return std::nullopt;
    switch (row->type) {
    case ChatItemType::private_: return QStringLiteral("private");
    case ChatItemType::group: return QStringLiteral("group");
    case ChatItemType::channel: return QStringLiteral("channel");
    }
    return std::nullopt;
}

QCoro::Task<bool> AppShellServices::isBackgroundServiceRunning() {
    co_return co_await BackgroundService::instance().isRunning();
}

QCoro::Task<void> AppShellServices::startBackgroundService() { co_await BackgroundService::instance().start(); }

} // namespace lirune
