#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/services/api/auth_state.h"

#include <QMetaObject>

namespace lirune {
class AuthService;
}

namespace lirune::router {

// Where the router and the splash page read the sign-in status and hear of
// its changes: every new sign-in state is reported, also one whose status did
// not change (the redirect rule is re-run on each).
class AuthStatusSource {
public:
    virtual ~AuthStatusSource() = default;
    virtual AuthStatus status() const = 0;
    [[nodiscard]] Listeners<AuthStatus>::Subscription onStatusChanged(std::function<void(AuthStatus)> fn) {
        return _changed.add(std::move(fn));
    }

protected:
    void reportStatus(AuthStatus s) { _changed.notify(s); }

private:
    Listeners<AuthStatus> _changed;
};

// The sign-in service's state stream.
class AuthServiceStatusSource final : public AuthStatusSource {
public:
    explicit AuthServiceStatusSource(std::shared_ptr<AuthService> service);
    ~AuthServiceStatusSource() override;
    AuthStatus status() const override;

private:
    std::shared_ptr<AuthService> _service;
    QMetaObject::Connection _connection;
};

// A source whose status is set from outside (tests).
class ManualAuthStatusSource final : public AuthStatusSource {
public:
    explicit ManualAuthStatusSource(AuthStatus initial = AuthStatus::initial) : _status(initial) {}
    AuthStatus status() const override { return _status; }
    void set(AuthStatus s) {
        _status = s;
        reportStatus(s);
    }

private:
    AuthStatus _status;
};

// The source of the running application: authServiceProvider's state.
extern const Provider<AuthStatusSource> authStatusSourceProvider;

} // namespace lirune::router
