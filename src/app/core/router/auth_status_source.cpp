/*
 * Passes the auth service's states on to status listeners: the constructor connects to its signal,
 * each new state is reported as its bare status, and status() reads the service afresh.
 */
#include "core/router/auth_status_source.h"

#include "core/services/api/auth_service.h"

namespace lirune::router {

AuthServiceStatusSource::AuthServiceStatusSource(std::shared_ptr<AuthService> service) : _service(std::move(service)) {
    _connection = QObject::connect(_service.get(), &AuthService::stateChanged,
                                   [this](const AuthState &next, const AuthState &) { reportStatus(next.status); });
}

// The handler captures this, so the connection must not outlive the object.
AuthServiceStatusSource::~AuthServiceStatusSource() { QObject::disconnect(_connection); }

AuthStatus AuthServiceStatusSource::status() const { return _service->state().status; }

const Provider<AuthStatusSource> authStatusSourceProvider{
    "authStatusSourceProvider", [](AppContainer &c) -> std::shared_ptr<AuthStatusSource> {
        return std::make_shared<AuthServiceStatusSource>(c.read(authServiceProvider));
    }};

} // namespace lirune::router
