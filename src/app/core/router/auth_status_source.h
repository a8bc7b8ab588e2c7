#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"

namespace lirune::router {

// The sign-in status the router guards its locations with.
// SEAM: the sign-in service's AuthStatus takes this place once it lands; the
// values are the same: initial (stored sign-in still being restored), loading
// (a sign-in running), authenticated, unauthenticated.
enum class RouterAuthStatus { initial, loading, authenticated, unauthenticated };

const char *routerAuthStatusName(RouterAuthStatus s);

// Where the router and the splash page read the sign-in status and hear of
// its changes. SEAM: an adapter over AuthService's state stream replaces the
// default source below.
class AuthStatusSource {
public:
    virtual ~AuthStatusSource() = default;
    virtual RouterAuthStatus status() const = 0;
    [[nodiscard]] Listeners<RouterAuthStatus>::Subscription onStatusChanged(std::function<void(RouterAuthStatus)> fn) {
        return _changed.add(std::move(fn));
    }

protected:
    void reportStatus(RouterAuthStatus s) { _changed.notify(s); }

private:
    Listeners<RouterAuthStatus> _changed;
};

// A source whose status is set from outside (tests, and the stand-in below).
class ManualAuthStatusSource final : public AuthStatusSource {
public:
    explicit ManualAuthStatusSource(RouterAuthStatus initial = RouterAuthStatus::initial) : _status(initial) {}
    RouterAuthStatus status() const override { return _status; }
    void set(RouterAuthStatus s) {
        _status = s;
        reportStatus(s);
    }

private:
    RouterAuthStatus _status;
};

// SEAM (scaffolding until the sign-in service lands): no session can be
// restored, so the status goes from initial to unauthenticated on the next
// turn of the event loop.
extern const Provider<AuthStatusSource> authStatusSourceProvider;

} // namespace lirune::router
