#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

namespace lirune {

class ApiClient;

// Push registration: takes the push token a platform delivers over
// PushChannel, uploads it once (retrying a failed upload three times, 2 s
// apart) and removes it from the server at logout. This desktop delivers no
// token, so here it only answers the channel and clears nothing.
class PushNotificationService {
public:
    static constexpr qint64 kUploadRetryDelayMs = 2000;
    static constexpr int kUploadRetries = 3;
    static constexpr qint64 kRegisterRetryDelayMs = 5000;

    explicit PushNotificationService(std::shared_ptr<ApiClient> client);
    ~PushNotificationService();
    PushNotificationService(const PushNotificationService &) = delete;
    PushNotificationService &operator=(const PushNotificationService &) = delete;

    // Asks the platform for a token; this desktop has none to ask.
    QCoro::Task<void> registerForPush();
    QCoro::Task<void> clearToken();
    std::optional<QString> lastToken() const { return _lastToken; }

private:
    void _onChannelCall(const QString &method, const QVariant &argument);
    void _handleToken(const QString &token);
    QCoro::Task<void> _uploadToken(QString token, int retryCount = 0);
    QCoro::Task<void> _handleRegistrationFailed(QString error);
    static void _logPayload(const QVariant &argument, const QString &what);

    std::shared_ptr<ApiClient> _client;
    std::optional<QString> _lastToken;
    Lifetime _lifetime;
};

extern const Provider<PushNotificationService> pushNotificationServiceProvider;

} // namespace lirune
