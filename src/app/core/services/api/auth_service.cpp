#include "core/services/api/auth_service.h"

#include "core/constants/app_identity.h"
#include "core/i18n/current_texts.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/websocket_service.h"
#include "core/services/call/call_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/push_notification_service.h"
#include "core/services/session/account_switch.h"
#include "core/services/session/session_data.h"
#include "core/services/storage/token_storage.h"

#include <QCoroSignal>

namespace lirune {

const Provider<AuthService> authServiceProvider{"authServiceProvider", [](AppContainer &c) {
                                                    return makeQObject<AuthService>(c.read(apiClientProvider), c);
                                                }};

const char *authStatusName(AuthStatus s) {
    switch (s) {
    case AuthStatus::initial: return "initial";
    case AuthStatus::loading: return "loading";
    case AuthStatus::authenticated: return "authenticated";
    case AuthStatus::unauthenticated: return "unauthenticated";
    }
    return "?";
}

namespace {

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The token and user of a sign-in answer; throws when they are unreadable.
std::pair<QString, User> readSession(const Json &data) {
    const JsonReader r(data);
    const QString token = r.text("token");
    if (token.isEmpty()) throw JsonReadError("token missing");
    const Json *user = r.object("user");
    if (!user) throw JsonReadError("user missing");
    return {token, User::fromJson(*user)};
}

} // namespace

AuthService::AuthService(std::shared_ptr<ApiClient> client, AppContainer &container)
    : _client(std::move(client)), _container(container) {
    _client->onTokenExpired = [this] { _handleTokenExpired(); };
    _init();
}

AuthService::~AuthService() {
    _lifetime.end();
    if (_client) _client->onTokenExpired = nullptr;
}

void AuthService::setState(AuthState next) {
    AuthState previous = std::move(_state);
    _state = std::move(next);
    Q_EMIT stateChanged(_state, previous);
}

QCoro::Task<void> AuthService::waitForRestore() {
    QPointer<AuthService> self(this);
    while (self && !self->_restoreDone) co_await qCoro(self.data(), &AuthService::stateChanged);
}

// Whether the server's answer to the restore says the session is over: a 403
// in the backend's own envelope. A 401 has taken the client's expiry path by
// the time the answer arrives (renewed and replayed, or the session expired).
// Any other status, a page from a proxy or a firewall, an unreadable body, or
// a 200 with an error code or without a user says nothing about the session:
// like a server that is down, it leaves the credentials, the cached data and
// the offline queue for a later try.
bool AuthService::refusesSession(const ApiResponse<User> &r) { return r.httpStatus == 403 && r.fromBackend; }

QCoro::Task<void> AuthService::_init() {
    if (_isInitializing) co_return;
    _isInitializing = true;
    auto alive = _lifetime.guard();
    try {
        co_await TokenStorage::migrateFromPreferences();
        if (!alive) co_return;
        const std::optional<QString> token = co_await TokenStorage::getToken();
        if (!alive) co_return;
        if (!token) {
            _restoreDone = true;
            setState(_state.copyWith(AuthStatus::unauthenticated));
        } else {
            _client->setToken(*token);
            co_await _getCurrentUserWithToken(*token);
            if (!alive) co_return;
        }
    } catch (const std::exception &e) {
        if (!alive) co_return;
        LOG_LINE("Auth", QStringLiteral("Init error: ") + errorText(e));
        _restoreDone = true;
        setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt, i18n::currentTexts().get(u"auth_init_failed")));
    }
    _isInitializing = false;
    if (!_restoreDone) {
        _restoreDone = true;
        Q_EMIT stateChanged(_state, _state);
    }
}

QCoro::Task<void> AuthService::_getCurrentUserWithToken(QString token) {
    auto alive = _lifetime.guard();
    const int generation = _sessionGeneration;
    const ApiResponse<User> r = co_await _client->get<User>(QStringLiteral("/user/me"), {}, &User::fromJson);
    if (!alive) co_return;
    if (generation != _sessionGeneration) co_return; // a logout or an expiry came in between
    if (r.isSuccess() && r.data) {
        co_await _claimCacheFor(*r.data);
        if (!alive || generation != _sessionGeneration) co_return;
        if (r.data->avatar && !r.data->avatar->isEmpty()) session::prefetchAvatar(*r.data->avatar);
        _restoreDone = true;
        setState(_state.copyWith(AuthStatus::authenticated, *r.data, token));
        co_return;
    }
    if (!refusesSession(r)) {
        // Credentials, cached data and the offline queue stay for a later try.
        LOG_LINE("Auth", QStringLiteral("Network error, keeping current auth state"));
        _restoreDone = true;
        const bool certificate = r.badCertificate;
        setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt,
                                 certificate ? std::optional<QString>(r.message) : std::nullopt));
        co_return;
    }
    co_await logout();
}

QCoro::Task<ApiResponse<Json>> AuthService::login(QString username, QString password, QString deviceId,
                                                  QString deviceName) {
    auto alive = _lifetime.guard();
    setState(_state.copyWith(AuthStatus::loading));
    Json body = Json::object();
    body["username"] = toStd(username);
    body["password"] = toStd(password); // exactly as typed
    body["device_id"] = toStd(deviceId);
    body["device_type"] = identity::kDeviceType;
    body["device_name"] = toStd(deviceName);
    ApiResponse<Json> r = co_await _client->post(QStringLiteral("/auth/login"), body);
    if (!alive) co_return r;
    LOG_LINE("Auth", QStringLiteral("Login response.code: %1").arg(r.code));
    LOG_LINE("Auth", QStringLiteral("Login response.isSuccess: ") + (r.isSuccess() ? QStringLiteral("true") : QStringLiteral("false")));
    if (!r.isSuccess() || !r.data) {
        LOG_LINE("Auth", QStringLiteral("Login failed: ") + r.message);
        setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt, r.message));
        co_return r;
    }
    try {
        auto [token, user] = readSession(*r.data);
        LOG_LINE("Auth", QStringLiteral("Login success!"));
        co_await _startSession(token, user, true);
        co_return r;
    } catch (const std::exception &e) {
        // An answer that claims success but cannot be read is a failure.
        LOG_LINE("Auth", QStringLiteral("Login parse error: ") + errorText(e));
        const QString message = QStringLiteral("Parse error: ") + errorText(e);
        if (alive) setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt, message));
        co_return ApiResponse<Json>(-1, message);
    }
}

QCoro::Task<ApiResponse<Json>> AuthService::registerUser(QString username, QString password, QString nickname,
                                                         QString deviceId, QString deviceName) {
    auto alive = _lifetime.guard();
    setState(_state.copyWith(AuthStatus::loading));
    Json body = Json::object();
    body["username"] = toStd(username);
    body["password"] = toStd(password);
    body["nickname"] = toStd(nickname);
    body["device_id"] = toStd(deviceId);
    body["device_type"] = identity::kDeviceType;
    body["device_name"] = toStd(deviceName);
    ApiResponse<Json> r = co_await _client->post(QStringLiteral("/auth/register"), body);
    if (!alive) co_return r;
    if (!r.isSuccess() || !r.data) {
        setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt, r.message));
        co_return r;
    }
    std::optional<std::pair<QString, User>> session;
    try {
        session = readSession(*r.data);
    } catch (const std::exception &e) {
        // An answer that claims success but cannot be read is a failure.
        LOG_LINE("Auth", QStringLiteral("Register error: ") + errorText(e));
        const QString message = QStringLiteral("Parse error: ") + errorText(e);
        setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt, message));
        co_return ApiResponse<Json>(-1, message);
    }
    try {
        co_await _startSession(session->first, session->second, false);
        co_return r;
    } catch (const std::exception &e) {
        LOG_LINE("Auth", QStringLiteral("Register error: ") + errorText(e));
        if (alive) {
            setState(_state.copyWith(AuthStatus::unauthenticated, std::nullopt, std::nullopt,
                                     i18n::currentTexts().get(u"register_failed_retry")));
        }
        co_return ApiResponse<Json>(-1, i18n::currentTexts().get(u"register_failed"));
    }
}

QCoro::Task<bool> AuthService::loginWithToken(QString token, Json userJson) {
    auto alive = _lifetime.guard();
    try {
        const User user = User::fromJson(userJson);
        if (token.isEmpty()) throw JsonReadError("token missing");
        co_return co_await _startSession(token, user, true);
    } catch (const std::exception &e) {
        LOG_LINE("Auth", QStringLiteral("loginWithToken parse error: ") + errorText(e));
        co_return false;
    }
}

// A sign-in was accepted: the caches become this account's, the credentials
// go to the keychain, the client gets the token and the state is published.
// False when the service died on the way.
QCoro::Task<bool> AuthService::_startSession(QString token, User user, bool prefetchAvatar) {
    auto alive = _lifetime.guard();
    co_await _claimCacheFor(user);
    if (!alive) co_return false;
    if (prefetchAvatar && user.avatar && !user.avatar->isEmpty()) session::prefetchAvatar(*user.avatar);
    co_await TokenStorage::saveToken(token);
    co_await TokenStorage::saveUserId(user.uuid);
    if (!alive) co_return false;
    _client->setToken(token);
    setState(_state.copyWith(AuthStatus::authenticated, user, token));
    co_return true;
}

QCoro::Task<void> AuthService::getCurrentUser() {
    auto alive = _lifetime.guard();
    const ApiResponse<User> r = co_await _client->get<User>(QStringLiteral("/user/me"), {}, &User::fromJson);
    if (!alive) co_return;
    if (!r.isSuccess() || !r.data) co_return;
    if (r.data->avatar && !r.data->avatar->isEmpty()) session::prefetchAvatar(*r.data->avatar);
    setState(_state.copyWith(AuthStatus::authenticated, *r.data));
}

QCoro::Task<ApiResponse<Json>> AuthService::updateProfile(std::optional<QString> nickname, std::optional<QString> username,
                                                          std::optional<QString> avatar, std::optional<QString> bio) {
    auto alive = _lifetime.guard();
    Json body = Json::object();
    if (nickname) body["nickname"] = toStd(*nickname);
    if (username) body["username"] = toStd(*username);
    if (avatar) body["avatar"] = toStd(*avatar);
    if (bio) body["bio"] = toStd(*bio);
    ApiResponse<Json> r = co_await _client->put(QStringLiteral("/user/me"), body);
    if (!alive) co_return r;
    if (r.isSuccess() && _state.user) {
        User updated = *_state.user;
        if (avatar) {
            const QString newAvatar = avatar->isEmpty() ? QString() : ApiConfig::getMediaUrl(*avatar);
            if (updated.avatar && !updated.avatar->isEmpty()) session::evictAvatar(*updated.avatar);
            if (!newAvatar.isEmpty()) session::prefetchAvatar(newAvatar);
            updated.avatar = newAvatar;
        }
        if (username) updated.username = *username;
        if (nickname) updated.nickname = *nickname;
        if (bio) updated.bio = *bio;
        setState(_state.copyWith(std::nullopt, updated));
    }
    co_return r;
}

QCoro::Task<void> AuthService::_claimCacheFor(const User &user) {
    const QString owner = session::cacheOwner();
    if (!owner.isEmpty() && owner != user.uuid) {
        LOG_LINE("Auth", QStringLiteral("Another account signs in: discarding the cached data of the previous one"));
        co_await _discardSessionData();
    }
    session::switchAccount(_container, user.uuid);
}

namespace {

// One step of a teardown: its failure is logged with the step's text and the
// next step still runs. Steps capture only pointers (trivially destructible).
template <typename Step>
QCoro::Task<void> guardedStep(const char *failureText, Step step) {
    try {
        co_await step();
    } catch (const std::exception &e) {
        LOG_LINE("Auth", QString::fromUtf8(failureText) + errorText(e));
    }
}

} // namespace

QCoro::Task<void> AuthService::_discardSessionData() {
    auto alive = _lifetime.guard();
    co_await guardedStep("Failed to invalidate providers: ", [this]() -> QCoro::Task<void> {
        session::invalidateProviders(_container);
        co_return;
    });
    co_await guardedStep("Failed to clear local database: ", [] { return session::clearLocalDatabase(); });
    co_await guardedStep("Failed to clear image cache: ", [] { return session::clearImageCaches(); });
}

QCoro::Task<void> AuthService::logout() {
    auto alive = _lifetime.guard();
    ++_sessionGeneration;
    _isInitializing = false;
    // From here until the state below says so, the user still shows as
    // signed in; screens and lists must not load anything for them meanwhile.
    ++_endingSessions;
    struct EndingSession {
        AuthService *self;
        Lifetime::Guard alive;
        bool counted = true;
        void end() {
            if (counted && alive) --self->_endingSessions;
            counted = false;
        }
        ~EndingSession() { end(); }
    } ending{this, _lifetime.guard()};

    co_await guardedStep("Failed to end active call: ", [this] {
        return _container.read(callServiceProvider)->endCall(QStringLiteral("logout"));
    });
    if (!alive) co_return;
    // The system's incoming-call interface has no side on this desktop: nothing to end.
    co_await guardedStep("Failed to cancel desktop notifications: ",
                         [] { return DesktopNotificationService::instance().cancelAll(); });
    if (!alive) co_return;
    co_await guardedStep("Failed to clear push token: ",
                         [this] { return _container.read(pushNotificationServiceProvider)->clearToken(); });
    if (!alive) co_return;
    co_await guardedStep("Failed to disconnect WebSocket: ", [this]() -> QCoro::Task<void> {
        // Only a service that exists holds a connection.
        if (auto ws = _container.peek(webSocketServiceProvider)) co_await ws->disconnect();
    });
    if (!alive) co_return;
    co_await guardedStep("Failed to invalidate providers: ", [this]() -> QCoro::Task<void> {
        session::invalidateProviders(_container);
        co_return;
    });
    co_await guardedStep("Failed to clear token storage: ", [] { return TokenStorage::clear(); });
    if (!alive) co_return;
    _client->clearToken();
    bool databaseCleared = false;
    co_await guardedStep("Failed to clear local database: ", [&databaseCleared]() -> QCoro::Task<void> {
        co_await session::clearLocalDatabase();
        databaseCleared = true;
    });
    if (!alive) co_return;
    if (databaseCleared) session::switchAccount(_container, QString()); // the caches hold nobody's data now
    co_await guardedStep("Failed to clear image cache: ", [] { return session::clearImageCaches(); });
    if (!alive) co_return;
    // Screens of the old session stay up until the state below; what they
    // built in the meantime (a list read again after the first discard) is
    // discarded too, so the next account starts from nothing.
    co_await guardedStep("Failed to invalidate providers: ", [this]() -> QCoro::Task<void> {
        session::invalidateProviders(_container);
        co_return;
    });
    if (!alive) co_return;
    _restoreDone = true;
    ending.end();
    setState(AuthState{AuthStatus::unauthenticated, std::nullopt, std::nullopt, std::nullopt});
}

void AuthService::_handleTokenExpired() {
    ++_sessionGeneration;
    _isInitializing = false;
    _restoreDone = true;
    setState(AuthState{AuthStatus::unauthenticated, std::nullopt, std::nullopt, i18n::currentTexts().get(u"session_expired")});
}

} // namespace lirune
