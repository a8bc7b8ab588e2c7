#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"
#include "core/services/api/api_response.h"
#include "core/services/api/auth_state.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace lirune {

class ApiClient;

// Owns the signed-in session: restores a stored one at creation, signs in by
// password, registration or QR code, keeps the profile current, and runs the
// logout, the one teardown of everything a session leaves behind.
class AuthService : public QObject {
    Q_OBJECT
public:
    AuthService(std::shared_ptr<ApiClient> client, AppContainer &container);
    ~AuthService() override;

    const AuthState &state() const { return _state; }
    // A user is signed in and no logout is taking their session apart.
    bool isSignedIn() const { return _state.status == AuthStatus::authenticated && _endingSessions == 0; }
    // A logout runs: the state still names the user, but nothing may be
    // loaded or shown for that session any more.
    bool isEndingSession() const { return _endingSessions > 0; }
    // Raised by every logout and session expiry: work begun under another
    // value belongs to a session that is over.
    int sessionGeneration() const { return _sessionGeneration; }

    QCoro::Task<ApiResponse<Json>> login(QString username, QString password, QString deviceId, QString deviceName);
    QCoro::Task<ApiResponse<Json>> registerUser(QString username, QString password, QString nickname, QString deviceId,
                                               QString deviceName);
    // Finishes a QR-code sign-in with what the confirmed QR session carried.
    QCoro::Task<bool> loginWithToken(QString token, Json userJson);
    QCoro::Task<void> getCurrentUser();
    // Only the given fields are sent; an empty avatar removes it.
    QCoro::Task<ApiResponse<Json>> updateProfile(std::optional<QString> nickname, std::optional<QString> username,
                                                 std::optional<QString> avatar, std::optional<QString> bio);
    QCoro::Task<void> logout();

    // Resolves when the restore started at construction has finished.
    QCoro::Task<void> waitForRestore();

Q_SIGNALS:
    void stateChanged(const lirune::AuthState &next, const lirune::AuthState &previous);

private:
    void setState(AuthState next);
    QCoro::Task<void> _init();
    QCoro::Task<void> _getCurrentUserWithToken(QString token);
    void _handleTokenExpired();
    // Before a new account is published as signed in: when it is another
    // account than the one the caches belong to, empty them first.
    QCoro::Task<void> _claimCacheFor(const User &user);
    QCoro::Task<void> _discardSessionData();
    QCoro::Task<bool> _startSession(QString token, User user, bool prefetchAvatar);
    static bool refusesSession(const ApiResponse<User> &r);

    std::shared_ptr<ApiClient> _client;
    AppContainer &_container;
    AuthState _state;
    int _sessionGeneration = 0;
    int _endingSessions = 0; // logouts running
    bool _isInitializing = false;
    bool _restoreDone = false;
    Lifetime _lifetime;
};

extern const Provider<AuthService> authServiceProvider;

} // namespace lirune
