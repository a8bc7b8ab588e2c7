#include "core/services/push_notification_service.h"

#include "core/log/log.h"
#include "core/services/api/api_client.h"

namespace lirune {

const Provider<PushNotificationService> pushNotificationServiceProvider{
    "pushNotificationServiceProvider",
    [](AppContainer &c) { return std::make_shared<PushNotificationService>(c.read(apiClientProvider)); }};

QCoro::Task<void> PushNotificationService::clearToken() {
    _uploadRetryCount = 0;
    if (!_token) co_return;
    const ApiResponse<Json> r = co_await _client->del(QStringLiteral("/user/push-token"));
    LOG_LINE("Push", r.isSuccess() ? QStringLiteral("Push token cleared") : QStringLiteral("Clearing push token failed: ") + r.message);
    _token.reset();
}

} // namespace lirune
