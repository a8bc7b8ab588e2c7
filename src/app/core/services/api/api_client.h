#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/services/api/api_response.h"
#include "core/services/api/http_transport.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace lirune {

template <typename T>
using JsonConverter = std::function<T(const Json &)>;

// Per-request options beyond the verb's defaults.
struct RequestOptions {
    // Payments and account deletion: sent once, never retried by the
    // transport rule.
    bool sendOnce = false;
};

// The one REST client. Sends JSON under the REST base URL with the bearer
// token, shares identical GETs in flight, renews an expired token once for
// every waiting request and replays them, retries transient transport
// failures, and turns every outcome into an ApiResponse. Never throws.
class ApiClient {
public:
    ApiClient();
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    void setToken(const QString &token);
    void clearToken();
    std::optional<QString> token() const { return _token; }
    bool isDisposed() const { return _disposed; }

    // Called when a token renewal failed (the sign-in service's handler).
    std::function<void()> onTokenExpired;

    QCoro::Task<ApiResponse<Json>> get(QString path, QueryParameters query = {});
    QCoro::Task<ApiResponse<Json>> post(QString path, std::optional<Json> data = std::nullopt, RequestOptions options = {});
    QCoro::Task<ApiResponse<Json>> put(QString path, std::optional<Json> data = std::nullopt);
    QCoro::Task<ApiResponse<Json>> del(QString path, RequestOptions options = {});
    QCoro::Task<ApiResponse<Json>> upload(QString path, MultipartForm form);

    // Typed forms: the payload goes through the caller's converter; a
    // converter that throws gives (-1, "发生未知错误").
    template <typename T>
    QCoro::Task<ApiResponse<T>> get(QString path, QueryParameters query, JsonConverter<T> fromJson) {
        auto raw = co_await get(path, std::move(query));
        co_return convert<T>(std::move(raw), fromJson, "GET", path);
    }
    template <typename T>
    QCoro::Task<ApiResponse<T>> post(QString path, std::optional<Json> data, JsonConverter<T> fromJson,
                                     RequestOptions options = {}) {
        auto raw = co_await post(path, std::move(data), options);
        co_return convert<T>(std::move(raw), fromJson, "POST", path);
    }
    template <typename T>
    QCoro::Task<ApiResponse<T>> put(QString path, std::optional<Json> data, JsonConverter<T> fromJson) {
        auto raw = co_await put(path, std::move(data));
        co_return convert<T>(std::move(raw), fromJson, "PUT", path);
    }

    // Ends the client: pending refresh yields nothing, waiting GETs fail,
    // requests in flight are abandoned, and every later call answers
    // (-1, "客户端已释放") without traffic.
    void dispose();

private:
    struct Outcome {
        std::optional<HttpAnswer> answer;
        HttpFailure failure;
        bool ok() const { return answer.has_value(); }
    };

    QCoro::Task<ApiResponse<Json>> _run(const char *verb, HttpRequest request);
    QCoro::Task<Outcome> _send(HttpRequest request);
    QCoro::Task<Outcome> _onFailure(HttpRequest request, Outcome failed);
    QCoro::Task<std::optional<QString>> _refreshTokenWithLock();
    bool _shouldRefreshToken(const HttpRequest &request, const HttpFailure &f) const;
    bool _shouldRetryOnError(const HttpRequest &request, const HttpFailure &f) const;
    void _triggerLogout();
    static ApiResponse<Json> _parseResponse(const HttpAnswer &answer);
    static std::optional<QString> _extractToken(const HttpAnswer &answer);

    template <typename T>
    static ApiResponse<T> convert(ApiResponse<Json> raw, const JsonConverter<T> &fromJson, const char *verb,
                                  const QString &path) {
        ApiResponse<T> out(raw.code, raw.message);
        out.httpStatus = raw.httpStatus;
        out.badCertificate = raw.badCertificate;
        out.fromBackend = raw.fromBackend;
        out.carriedData = raw.carriedData;
        if (!raw.data || !fromJson) return out;
        try {
            out.data = fromJson(*raw.data);
        } catch (const std::exception &e) {
            logUnexpected(verb, path, QString::fromUtf8(e.what()));
            out.code = -1;
            out.message = QStringLiteral("发生未知错误");
        }
        return out;
    }
    static void logUnexpected(const char *verb, const QString &path, const QString &error);

    std::unique_ptr<HttpTransport> _httpClient;
    std::unique_ptr<HttpTransport> _authHttpClient;
    std::optional<QString> _token;
    std::optional<Completer<std::optional<QString>>> _refreshCompleter;
    QHash<QString, Completer<Outcome>> _pendingRequests;
    // The retries waiting out their pause before going out again; dispose
    // ends them at once.
    QList<Completer<bool>> _retryPauses;
    bool _disposed = false;
    Lifetime _lifetime;
};

// The shared client of the running application.
extern const Provider<ApiClient> apiClientProvider;

} // namespace lirune
