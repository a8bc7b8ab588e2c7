#include "core/router/auth_status_source.h"

namespace lirune::router {

const char *routerAuthStatusName(RouterAuthStatus s) {
    switch (s) {
    case RouterAuthStatus::initial: return "initial";
    case RouterAuthStatus::loading: return "loading";
    case RouterAuthStatus::authenticated: return "authenticated";
    case RouterAuthStatus::unauthenticated: return "unauthenticated";
    }
    return "?";
}

const Provider<AuthStatusSource> authStatusSourceProvider{
    "authStatusSourceProvider", [](AppContainer &c) -> std::shared_ptr<AuthStatusSource> {
        auto source = std::make_shared<ManualAuthStatusSource>(RouterAuthStatus::initial);
        std::weak_ptr<ManualAuthStatusSource> weak = source;
        c.schedulerRef().post([weak] {
            if (auto s = weak.lock()) s->set(RouterAuthStatus::unauthenticated);
        });
        return source;
    }};

} // namespace lirune::router
