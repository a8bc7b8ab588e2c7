#pragma once

#include "core/di/app_container.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace lirune {

class ApiClient;

// Push registration. The push channel has no native side on this desktop, so
// the service never holds a token and clearing it sends nothing.
class PushNotificationService {
public:
    explicit PushNotificationService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}
    QCoro::Task<void> clearToken();
    std::optional<QString> token() const { return _token; }

private:
    std::shared_ptr<ApiClient> _client;
    std::optional<QString> _token;
    int _uploadRetryCount = 0;
};

extern const Provider<PushNotificationService> pushNotificationServiceProvider;

} // namespace lirune
