/*
 * Sends the backend requests and turns each outcome into an ApiResponse. The verb methods fill an
 * HttpRequest for _run, which calls _send; _send merges identical GETs, adds the token and hands
 * failures to _onFailure, which may refresh the token or pause and then enter _send again. Waiting
 * callers hang on _pendingRequests, _refreshCompleter and _retryPauses, which dispose() completes.
 * The client can die during a co_await, so coroutines that go on to use its members take a
 * lifetime guard beforehand and check it after resuming.
 */
#include "core/services/api/api_client.h"

#include "core/async/scheduler.h"
#include "core/i18n/current_texts.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/services/storage/token_storage.h"

#include <utility>

namespace lirune {

const Provider<ApiClient> apiClientProvider{"apiClientProvider",
                                            [](AppContainer &) { return std::make_shared<ApiClient>(); }};

namespace {
constexpr int kMaxRetries = 3;

QString disposedText() { return i18n::currentTexts().get(u"api_client_released"); }

// The backend answers in its envelope: an object with an integer "code" and a
// text "message". Proxies, firewalls and captive portals answer otherwise.
bool isBackendEnvelope(const std::optional<Json> &body) {
    if (!body || !body->is_object()) return false;
    const auto code = body->find("code");
    const auto message = body->find("message");
    return code != body->end() && code->is_number_integer() && message != body->end() && message->is_string();
}

} // namespace

ApiClient::ApiClient()
    : _httpClient(std::make_unique<HttpTransport>()), _authHttpClient(std::make_unique<HttpTransport>()) {
    LOG_LINE("API", QStringLiteral("Initializing with baseUrl: ") + ApiConfig::baseUrl());
}

ApiClient::~ApiClient() {
    // Coroutines still suspended in this client see the dead guard when they
    // resume and return without touching it.
    _lifetime.end();
    dispose();
    // A dispose that ended this client part-way (its last owner let go of it
    // in a step's reaction) left the pauses: they end here.
    QList<Completer<bool>> pauses = std::exchange(_retryPauses, {});
    for (auto &pause : pauses) pause.complete(false);
}

// Kept in memory only; unlike a refreshed token, this one is not written to TokenStorage here.
void ApiClient::setToken(const QString &token) { _token = token; }

void ApiClient::clearToken() { _token.reset(); }

void ApiClient::logUnexpected(const char *verb, const QString &path, const QString &error) {
    LOG_LINE("API", QStringLiteral("Unexpected error in %1 %2: %3").arg(QLatin1String(verb), path, error));
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments once
// it suspends.
QCoro::Task<ApiResponse<Json>> ApiClient::get(QString path, QueryParameters query) {
    HttpRequest r;
    r.method = "GET";
    r.path = std::move(path);
    r.query = std::move(query);
    co_return co_await _run("GET", std::move(r));
}

QCoro::Task<ApiResponse<Json>> ApiClient::post(QString path, std::optional<Json> data, RequestOptions options) {
    HttpRequest r;
    r.method = "POST";
    r.path = std::move(path);
    r.body = std::move(data);
    // Rules out the retries after time-outs and connection failures; the replay with a refreshed
    // token after a 401 does not look at it.
    r.sendOnce = options.sendOnce;
    co_return co_await _run("POST", std::move(r));
}

QCoro::Task<ApiResponse<Json>> ApiClient::put(QString path, std::optional<Json> data) {
    HttpRequest r;
    r.method = "PUT";
    r.path = std::move(path);
    r.body = std::move(data);
    co_return co_await _run("PUT", std::move(r));
}

QCoro::Task<ApiResponse<Json>> ApiClient::del(QString path, RequestOptions options) {
    HttpRequest r;
    r.method = "DELETE";
    r.path = std::move(path);
    r.sendOnce = options.sendOnce;
    co_return co_await _run("DELETE", std::move(r));
}

QCoro::Task<ApiResponse<Json>> ApiClient::upload(QString path, MultipartForm form) {
    HttpRequest r;
    r.method = "POST";
    r.path = std::move(path);
    r.form = std::move(form);
    // 300000 ms are five minutes, room for large bodies; retries copy the request and keep this
    // limit.
    r.sendTimeoutMs = 300000;
    co_return co_await _run("UPLOAD", std::move(r));
}

QCoro::Task<ApiResponse<Json>> ApiClient::_run(const char *verb, HttpRequest request) {
    if (_disposed) co_return ApiResponse<Json>(-1, disposedText());
    auto alive = _lifetime.guard();
    // Kept because the request is moved away on the next line, while the log call below still
    // needs its path.
    const QString path = request.path;
    const Outcome outcome = co_await _send(std::move(request));
    if (!alive) co_return ApiResponse<Json>(-1, disposedText());
    if (outcome.ok()) {
        ApiResponse<Json> parsed;
        // Parsing throws on an envelope with wrong types; callers get code -1 instead of an
        // exception.
        try {
            parsed = _parseResponse(*outcome.answer);
        } catch (const std::exception &e) {
            logUnexpected(verb, path, QString::fromUtf8(e.what()));
            parsed = ApiResponse<Json>(-1, i18n::currentTexts().get(u"unknown_error"));
        }
        // Set after the try block, since both branches replace the whole object; the two fields
        // are thus filled even when parsing threw.
        parsed.httpStatus = outcome.answer->status;
        parsed.fromBackend = isBackendEnvelope(outcome.answer->json);
        co_return parsed;
    }
    const FailureText text = failureText(outcome.failure);
    ApiResponse<Json> failed(text.code, text.message);
    failed.httpStatus = outcome.failure.status;
    failed.badCertificate = outcome.failure.kind == FailureKind::badCertificate;
    // Only a badResponse counts as coming from the backend, and only if its body is an envelope;
    // time-outs and connection failures do not.
    failed.fromBackend = outcome.failure.kind == FailureKind::badResponse && isBackendEnvelope(outcome.failure.body);
    co_return failed;
}

// One attempt at a request. Retries and replays enter here again, so they too can be merged with
// an identical GET in flight.
QCoro::Task<ApiClient::Outcome> ApiClient::_send(HttpRequest request) {
    auto alive = _lifetime.guard();
    Outcome cancelled;
    cancelled.failure.kind = FailureKind::cancelled;
    cancelled.failure.message = QStringLiteral("Client disposed");

    // De-duplication stage: identical GETs in flight share one answer.
    const bool dedup = request.method == "GET";
    QString key;
    if (dedup) {
        key = QStringLiteral("GET:") + request.uri();
        auto it = _pendingRequests.find(key);
        if (it != _pendingRequests.end()) {
            LOG_LINE("API", QStringLiteral("Request dedup: waiting for ") + key);
            // The iterator must not be used after this wait: the entry is taken out of the table
            // before its waiters resume.
            const Outcome first = co_await it->future();
            if (first.ok()) co_return first;
            // The waiter fails as "other error" carrying the first failure; it
            // is neither refreshed nor retried.
            Outcome failed;
            failed.failure.kind = FailureKind::other;
            failed.failure.message = first.failure.message;
            // The kind is overwritten with other above, so a connection error is kept in this
            // flag.
            failed.failure.socketError = first.failure.socketError || first.failure.kind == FailureKind::connectionError;
            co_return failed;
        }
        // Registered before the request first suspends, so an identical GET that starts meanwhile
        // finds it.
        _pendingRequests.insert(key, Completer<Outcome>());
    }

    // Authentication stage, on the way out.
    if (_token) request.setHeader("Authorization", "Bearer " + _token->toUtf8());
    LOG_LINE("API", QString::fromLatin1(request.method) + QLatin1Char(' ') + request.uri());

    HttpResult result = co_await _httpClient->send(request);
    if (!alive) co_return cancelled;
    Outcome outcome;
    outcome.answer = std::move(result.answer);
    outcome.failure = std::move(result.failure);

    if (dedup) {
        auto it = _pendingRequests.find(key);
        if (it != _pendingRequests.end()) {
            // The entry leaves the table before anything else happens. A resumed waiter may ask
            // for the same GET again and must start a new request, and a retry from _onFailure has
            // the same key: with the entry still there it would wait for itself. The waiters get
            // the outcome of this attempt and do not wait for the recovery that may follow.
            Completer<Outcome> waiters = std::move(*it);
            _pendingRequests.erase(it);
            waiters.complete(outcome);
            // A resumed waiter may have let go of the client.
            if (!alive) co_return cancelled;
        }
    }
    if (outcome.ok()) {
        LOG_LINE("API", QStringLiteral("Response: %1 %2").arg(outcome.answer->status).arg(request.path));
        co_return outcome;
    }
    co_return co_await _onFailure(std::move(request), std::move(outcome));
}

// Tries two ways out, in this order: a token refresh with a replay, then a retry after a pause. If
// they fail, the caller gets the first failure, since each level returns its own failed and only
// logs the later one.
QCoro::Task<ApiClient::Outcome> ApiClient::_onFailure(HttpRequest request, Outcome failed) {
    auto alive = _lifetime.guard();
    LOG_LINE("API", QStringLiteral("Error: ") + failed.failure.message + QStringLiteral(" URL: ") + request.uri());

    if (_shouldRefreshToken(request, failed.failure)) {
        const std::optional<QString> newToken = co_await _refreshTokenWithLock();
        if (!alive) co_return failed;
        if (newToken) {
            HttpRequest replay = request;
            replay.setHeader("Authorization", "Bearer " + newToken->toUtf8());
            const Outcome replayed = co_await _send(std::move(replay));
            if (!alive) co_return failed;
            if (replayed.ok()) co_return replayed;
            LOG_LINE("API", QStringLiteral("Retry failed: ") + replayed.failure.message);
        }
        // Reached without a new token as well as after a failed replay. The 401 itself is not
        // retried below, so the caller receives it.
        _triggerLogout();
    }

    if (_shouldRetryOnError(request, failed.failure)) {
        // Retries nest: each runs in its own _send with the count raised by one. With a limit of 3
        // the counts run 0, 1, 2, 3; the attempt with count 3 fails without another retry and the
        // chain unwinds, which makes up to four attempts.
        const int n = request.retryCount;
        if (n < kMaxRetries) {
            LOG_LINE("API", QStringLiteral("Retrying request (attempt %1/%2): %3").arg(n + 1).arg(kMaxRetries).arg(request.path));
            if (_disposed) co_return failed;
            // The pause ends early when the client is disposed: a request of
            // a disposed client waits for nothing.
            Completer<bool> pause;
            // The copy in the list shares its state with pause, so dispose() can wake this
            // coroutine through it.
            _retryPauses.append(pause);
            // The pause grows with the count: 500 ms for n = 0, then 1000 and 1500 ms.
            const TimerHandle pauseTimer =
                scheduler().singleShot(qint64(n + 1) * 500, [pause]() mutable { pause.complete(true); });
            co_await pause.future();
            // alive is tested first, because _disposed may only be read while the client exists;
            // it covers a client that is closed but still owned.
            if (!alive || _disposed) co_return failed;
            // Takes out this pause and others already finished, so the list does not grow with
            // every retry.
            _retryPauses.removeIf([](const Completer<bool> &p) { return p.isCompleted(); });
            HttpRequest again = request;
            again.retryCount = n + 1;
            const Outcome retried = co_await _send(std::move(again));
            if (!alive) co_return failed;
            if (retried.ok()) co_return retried;
            LOG_LINE("API", QStringLiteral("Retry failed: ") + retried.failure.message);
        }
    }
    co_return failed;
}

// Without a token there is nothing to refresh, and a 401 from login or refresh goes back to the
// caller as it is. The paths are searched anywhere in the string, so a prefix before "/auth/login"
// makes no difference.
bool ApiClient::_shouldRefreshToken(const HttpRequest &request, const HttpFailure &f) const {
    return f.kind == FailureKind::badResponse && f.status == 401 && _token.has_value()
           && !request.path.contains(QLatin1String("/auth/refresh")) && !request.path.contains(QLatin1String("/auth/login"));
}

bool ApiClient::_shouldRetryOnError(const HttpRequest &request, const HttpFailure &f) const {
    // Tested before the kind of failure: after a time-out the server may already have acted on the
    // request, and a second send could repeat the effect.
    if (request.sendOnce) return false;
    if (f.kind == FailureKind::cancelled) return false;
    if (f.kind == FailureKind::badResponse && f.status >= 400 && f.status <= 499 && f.status != 408 && f.status != 429) {
        return false;
    }
    switch (f.kind) {
    case FailureKind::connectionTimeout:
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
    case FailureKind::connectionError:
    case FailureKind::other:
        return true;
    default: return false;
    }
}

// Lets one refresh serve all requests that need it at the same time: the first caller runs it, and
// later ones wait on _refreshCompleter for the same result. Each path that ends the refresh while
// the client lives must call finish, or they would wait on.
QCoro::Task<std::optional<QString>> ApiClient::_refreshTokenWithLock() {
    if (_refreshCompleter) {
        LOG_LINE("API", QStringLiteral("Waiting for existing token refresh..."));
        co_return co_await _refreshCompleter->future();
    }
    if (!_token || _disposed) {
        LOG_LINE("API", QStringLiteral("Cannot refresh: token is null or disposed"));
        co_return std::nullopt;
    }
    auto alive = _lifetime.guard();
    // Set before the first suspension, so a 401 that arrives during the refresh takes the waiting
    // branch above.
    _refreshCompleter.emplace();
    LOG_LINE("API", QStringLiteral("Starting token refresh"));

    // Resets the member before completing, because a resumed waiter may ask for a refresh again
    // and must not join the finished one. The member is already empty if dispose() ended the
    // refresh first.
    const auto finish = [this](std::optional<QString> value) {
        if (!_refreshCompleter) return;
        Completer<std::optional<QString>> done = std::move(*_refreshCompleter);
        _refreshCompleter.reset();
        done.complete(std::move(value));
    };

    HttpRequest r;
    r.method = "POST";
    r.path = QStringLiteral("/auth/refresh");
    r.sendTimeoutMs = 0; // the refresh client has no send time-out of its own
    r.setHeader("Authorization", "Bearer " + _token->toUtf8());
    // Uses the second transport directly, past _send, so a failed refresh sets off neither another
    // refresh nor a retry.
    const HttpResult result = co_await _authHttpClient->send(r);
    // No finish here: the destructor runs dispose(), which has completed the waiters.
    if (!alive) co_return std::nullopt;
    if (!result.ok()) {
        if (result.failure.kind == FailureKind::badResponse) {
            LOG_LINE("API", QStringLiteral("Refresh response status: %1").arg(result.failure.status));
        }
        LOG_LINE("API", QStringLiteral("Token refresh error: ") + result.failure.message);
        finish(std::nullopt);
        co_return std::nullopt;
    }
    LOG_LINE("API", QStringLiteral("Refresh response status: %1").arg(result.answer->status));
    const std::optional<QString> newToken = _extractToken(*result.answer);
    if (!newToken) {
        LOG_LINE("API", QStringLiteral("Token refresh failed: could not extract token from response"));
        finish(std::nullopt);
        co_return std::nullopt;
    }
    // Changed before the save is awaited, so requests sent meanwhile already carry the new token;
    // the waiters resume only after the save.
    _token = newToken;
    co_await TokenStorage::saveToken(*newToken);
    if (!alive) co_return std::nullopt;
    LOG_LINE("API", QStringLiteral("Token refreshed"));
    finish(newToken);
    co_return newToken;
}

// Accepts only status 200 with an integer code 0 and a non-empty text in data.token, such as
// {"code":0,"data":{"token":"abc"}}. Anything else counts as a failed refresh.
std::optional<QString> ApiClient::_extractToken(const HttpAnswer &answer) {
    if (answer.status != 200 || !answer.json || !answer.json->is_object()) return std::nullopt;
    const Json &body = *answer.json;
    const auto code = body.find("code");
    if (code == body.end() || !code->is_number_integer() || code->get<std::int64_t>() != 0) return std::nullopt;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return std::nullopt;
    const auto token = data->find("token");
    if (token == data->end() || !token->is_string() || token->get<std::string>().empty()) return std::nullopt;
    return fromStd(token->get<std::string>());
}

void ApiClient::_triggerLogout() {
    if (_disposed) return;
    LOG_LINE("API", QStringLiteral("Token expired, triggering logout"));
    // Dropped before the callback runs: a request still under way that gets a 401 later finds no
    // token in _shouldRefreshToken and starts no second logout, unless a token has been set again.
    _token.reset();
    TokenStorage::clear(); // not awaited
    if (onTokenExpired) onTokenExpired();
}

// Lenient about missing fields, strict about wrong types: an absent or null code reads as 0 and an
// absent message as empty, while a code of "5" in quotes throws and ends up in the catch of _run.
ApiResponse<Json> ApiClient::_parseResponse(const HttpAnswer &answer) {
    if (!answer.json || !answer.json->is_object()) return ApiResponse<Json>(-1, i18n::currentTexts().get(u"api_bad_response_format"));
    const Json &body = *answer.json;
    ApiResponse<Json> r(0, QString());
    if (auto it = body.find("code"); it != body.end() && !it->is_null()) {
        // A number above INT64_MAX would turn into a different value in the signed read below.
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))) {
            throw JsonReadError("envelope code is not an integer");
        }
        r.code = it->get<std::int64_t>();
    }
    if (auto it = body.find("message"); it != body.end() && !it->is_null()) {
        if (!it->is_string()) throw JsonReadError("envelope message is not a text");
        r.message = fromStd(it->get<std::string>());
    }
    if (auto it = body.find("data"); it != body.end() && !it->is_null()) r.data = *it;
    // False for an absent as well as for a null "data", since both leave r.data empty.
    r.carriedData = r.data.has_value();
    return r;
}

// Closes the client for good and wakes those who wait on it: refresh waiters get no token, merged
// GETs a cancelled outcome, and pausing retries their earlier failure.
void ApiClient::dispose() {
    if (_disposed) return;
    // Set before anyone is resumed, so a new request made in reaction ends in _run and a nested
    // dispose() returns at once.
    _disposed = true;
    onTokenExpired = nullptr;
    // Each step below resumes waiting callers, and what they do next may let
    // go of the last owner of this client: after each, go on only while it
    // lives (in the destructor nothing can end it a second time).
    const bool destroying = _lifetime.ended();
    auto alive = _lifetime.guard();
    const auto gone = [&] { return !destroying && !alive; };
    if (_refreshCompleter) {
        Completer<std::optional<QString>> done = std::move(*_refreshCompleter);
        _refreshCompleter.reset();
        done.complete(std::nullopt);
        if (gone()) return;
    }
    // Moved into a local, so the loop stays valid even if a waiter lets go of the client; that is
    // why gone() is asked only after the loop.
    auto pending = std::move(_pendingRequests);
    _pendingRequests.clear();
    for (auto &waiters : pending) {
        Outcome o;
        o.failure.kind = FailureKind::cancelled;
        o.failure.message = QStringLiteral("Client disposed");
        waiters.complete(o);
    }
    if (gone()) return;
    _httpClient->close();
    if (gone()) return;
    _authHttpClient->close();
    if (gone()) return;
    // Last the retries waiting out their pause end, with the failure they had.
    // The list is taken out first: ending one may end this client, and the
    // others still end (a retry that resumes finds the client gone or disposed).
    QList<Completer<bool>> pauses = std::exchange(_retryPauses, {});
    // The value is not read: the resumed retry decides by alive and _disposed.
    for (auto &pause : pauses) pause.complete(false);
}

} // namespace lirune
