/*
 * Turns PushChannel calls into token uploads, log lines and a delayed re-registration. The
 * constructor installs the channel handler and the destructor removes it; in between, a call goes
 * through _onChannelCall, which picks a branch by method name. A new token is kept in _lastToken
 * and posted through the API client, a failed post is repeated after a pause, and clearToken later
 * deletes the token on the server. Uploads and the registration retry are started without being
 * awaited, so they check a lifetime guard after a suspension before touching the object again.
 */
#include "core/services/push_notification_service.h"

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/push_channel.h"

namespace lirune {

const Provider<PushNotificationService> pushNotificationServiceProvider{
    "pushNotificationServiceProvider",
    [](AppContainer &c) { return std::make_shared<PushNotificationService>(c.read(apiClientProvider)); }};

namespace {
void pushLog(const QString &text) { LOG_LINE("Push", text); }

// Built outside the coroutine: GCC 12 cannot keep a braced JSON literal with
// string arrays in a coroutine frame.
Json pushTokenBody(const QString &token) {
    Json body = Json::object();
    body["push_token"] = toStd(token);
    body["device_type"] = "ios";
    return body;
}
} // namespace

PushNotificationService::PushNotificationService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {
    pushLog(QStringLiteral("Service created, setting up channel ") + QString::fromLatin1(PushChannel::kName));
    PushChannel::instance().setHandler(
        [this](const QString &method, const QVariant &argument) { _onChannelCall(method, argument); });
    pushLog(QStringLiteral("Channel handler installed"));
}

// The installed handler holds a bare this; replacing it with an empty one makes later invoke()
// calls drop instead of reaching a destroyed object.
PushNotificationService::~PushNotificationService() { PushChannel::instance().setHandler({}); }

void PushNotificationService::_onChannelCall(const QString &method, const QVariant &argument) {
    pushLog(QStringLiteral("Channel call: ") + method + QStringLiteral(" (argument: ") +
            (argument.isValid() ? QString::fromLatin1(argument.typeName()) : QStringLiteral("null")) +
            QStringLiteral(")"));
    try {
        if (method == QLatin1String("onToken")) {
            // An invoke() without an argument arrives here as an invalid QVariant. An empty string
            // passes this check and is turned away in _handleToken.
            if (!argument.isValid() || argument.isNull()) {
                pushLog(QStringLiteral("Error: onToken without a token"));
                return;
            }
            _handleToken(argument.toString());
        } else if (method == QLatin1String("onNotification")) {
            _logPayload(argument, QStringLiteral("Notification received: "));
        } else if (method == QLatin1String("onNotificationTap")) {
            _logPayload(argument, QStringLiteral("Notification tapped: "));
        } else if (method == QLatin1String("onRegistrationFailed")) {
            const QString error = argument.isValid() && !argument.isNull() ? argument.toString()
                                                                            : QStringLiteral("Unknown error");
            pushLog(QStringLiteral("Registration failed: ") + error);
            (void)_handleRegistrationFailed(error);
        } else {
            pushLog(QStringLiteral("Unknown method: ") + method);
        }
    } catch (const std::exception &e) {
        pushLog(QStringLiteral("Error handling ") + method + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void PushNotificationService::_logPayload(const QVariant &argument, const QString &what) {
    if (!argument.isValid() || argument.isNull()) return;
    const std::optional<Json> payload = parseJson(argument.toString());
    // Valid JSON of another kind is refused as well: [1,2] parses but is not an object.
    if (!payload || !payload->is_object()) {
        pushLog(QStringLiteral("Failed to parse notification payload"));
        return;
    }
    pushLog(what + toJsonText(*payload));
}

void PushNotificationService::_handleToken(const QString &token) {
    // The token itself never reaches the log.
    pushLog(QStringLiteral("Token received, length ") + QString::number(token.size()));
    if (token.isEmpty()) {
        pushLog(QStringLiteral("Empty token ignored"));
        return;
    }
    if (_lastToken == token) {
        pushLog(QStringLiteral("Token unchanged, not uploaded"));
        return;
    }
    // Stored before the upload starts, so the same token delivered again while the request is
    // pending counts as unchanged and sends no second request.
    _lastToken = token;
    pushLog(QStringLiteral("Uploading token"));
    (void)_uploadToken(token);
}

// The token is taken by value because the coroutine frame must keep it through the request and the
// delay, after the caller has returned.
QCoro::Task<void> PushNotificationService::_uploadToken(QString token, int retryCount) {
    auto alive = _lifetime.guard();
    const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/user/push-token"), pushTokenBody(token));
    if (!alive) co_return;
    if (r.isSuccess()) {
        pushLog(QStringLiteral("Token uploaded"));
        co_return;
    }
    pushLog(QStringLiteral("Token upload failed: ") + r.message);
    // retryCount is the number of retries already made: the calls run with 0, 1, 2 and 3, and the
    // one with 3 stops here, so a token that keeps failing is posted four times.
    if (retryCount >= kUploadRetries) {
        pushLog(QStringLiteral("Token upload failed after 3 retries"));
        co_return;
    }
    pushLog(QStringLiteral("Retrying token upload (%1/3)").arg(retryCount + 1));
    co_await scheduler().delay(kUploadRetryDelayMs);
    if (!alive) co_return;
    co_await _uploadToken(token, retryCount + 1);
}

QCoro::Task<void> PushNotificationService::_handleRegistrationFailed(QString error) {
    auto alive = _lifetime.guard();
    pushLog(QStringLiteral("Registration error: ") + error + QStringLiteral("; retrying in 5 s"));
    co_await scheduler().delay(kRegisterRetryDelayMs);
    // The service may be gone after the delay, and registerForPush() is a member call.
    if (!alive) co_return;
    co_await registerForPush();
}

QCoro::Task<void> PushNotificationService::registerForPush() {
    pushLog(QStringLiteral("register() called; this platform delivers no push token"));
    co_return;
}

QCoro::Task<void> PushNotificationService::clearToken() {
    auto alive = _lifetime.guard();
    if (_lastToken) {
        const ApiResponse<Json> r = co_await _client->del(QStringLiteral("/user/push-token"));
        if (!alive) co_return;
        pushLog(r.isSuccess() ? QStringLiteral("Token cleared on the server")
                              : QStringLiteral("Failed to clear token on the server: ") + r.message);
    }
    // Reached also when the server refused the deletion, so the same token delivered later is
    // uploaded again.
    _lastToken.reset();
}

} // namespace lirune
