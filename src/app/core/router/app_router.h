#pragma once

#include "core/async/listeners.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/router/auth_status_source.h"
#include "core/router/route_table.h"

#include <QPointer>
#include <QVariant>

namespace lirune::ui {
class Navigator;
}

namespace lirune::router {

// The redirect rule on the sign-in status; nothing means "stay".
//   initial:         "/" stays, everything else goes to "/"
//   loading:         stays
//   authenticated:   "/", "/login", "/register" go to "/home"; the rest stays
//   unauthenticated: "/login", "/register" stay; everything else goes to "/login"
// Every target satisfies the rule itself, so one redirect never leads to another.
std::optional<QString> authRedirect(AuthStatus status, const QString &matchedLocation);

// The key of the root navigator: its navigator (state) and a widget inside it
// (context), for code outside the view tree.
class NavigatorKey {
public:
    ui::Navigator *currentState() const { return _navigator; }
    QWidget *currentContext() const;
    void set(ui::Navigator *navigator);

private:
    QPointer<ui::Navigator> _navigator;
};
extern NavigatorKey rootNavigatorKey;

// The path-based router: maps locations to pages on the root navigator and
// guards every navigation with the redirect rule, which runs again whenever
// the sign-in status changes.
class AppRouter {
public:
    explicit AppRouter(std::shared_ptr<AuthStatusSource> auth, std::vector<RouteDef> routes = appRoutes());
    ~AppRouter();
    AppRouter(const AppRouter &) = delete;
    AppRouter &operator=(const AppRouter &) = delete;

    // The router of the view that holds `context` (or of the running app).
    static AppRouter *of(const QWidget *context);

    // The root navigator, created at the first call and started at "/"; the
    // caller puts it into the view tree (which then owns it).
    ui::Navigator *navigator();
    bool hasNavigator() const { return bool(_navigator); }

    // Replaces the stack with the location's pages.
    void go(const QString &location);
    // Goes to the route of that name (routes without path parameters).
    void goNamed(const QString &name);
    // Adds the location's page on top; completes when it is popped.
    SharedFuture<QVariant> push(const QString &location);
    // Puts the location's page in place of the top page.
    void replace(const QString &location);
    bool pop(const QVariant &result = {});
    bool canPop() const;

    struct Match {
        QString location;        // full location of the page
        QString matchedLocation; // its path, without query
        QString name;
    };
    // The stack, bottom first.
    std::vector<Match> matches() const;
    QString currentLocation() const;

    // Runs the redirect rule on the current location.
    void refresh();
    void dispose();

    [[nodiscard]] Listeners<>::Subscription onChanged(std::function<void()> fn) { return _changed.add(std::move(fn)); }

private:
    enum class Op { go, push, replace };
    SharedFuture<QVariant> navigate(Op op, const QString &location);
    ui::PageSpec pageFor(const Location &loc, const std::vector<RouteMatch> &chain, size_t index);

    std::shared_ptr<AuthStatusSource> _auth;
    std::vector<RouteDef> _routes;
    QPointer<ui::Navigator> _navigator;
    Listeners<AuthStatus>::Subscription _authSubscription;
    Listeners<>::Subscription _navigatorSubscription;
    Listeners<> _changed;
    quint64 _pageKeys = 0;
    bool _disposed = false;
};

// The one router of the application: created on first read (the root view's
// first build) with the sign-in status source, kept for the whole run.
extern const Provider<AppRouter> appRouterProvider;

} // namespace lirune::router
