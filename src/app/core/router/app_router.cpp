#include "core/router/app_router.h"

#include "core/router/route_stand_in_page.h"
#include "core/ui/navigator.h"

namespace lirune::router {
namespace {
constexpr const char *kRouterProperty = "_lirune_router";
const QString kRoot = QStringLiteral("/");
const QString kLogin = QStringLiteral("/login");
const QString kRegister = QStringLiteral("/register");
const QString kHome = QStringLiteral("/home");
} // namespace

NavigatorKey rootNavigatorKey;

QWidget *NavigatorKey::currentContext() const {
    if (!_navigator) return nullptr;
    if (QWidget *top = _navigator->topPage()) return top;
    return _navigator;
}

void NavigatorKey::set(ui::Navigator *navigator) { _navigator = navigator; }

std::optional<QString> authRedirect(AuthStatus status, const QString &matchedLocation) {
    const bool atRoot = matchedLocation == kRoot;
    const bool atSignIn = matchedLocation == kLogin || matchedLocation == kRegister;
    switch (status) {
    case AuthStatus::initial: return atRoot ? std::nullopt : std::optional<QString>(kRoot);
    case AuthStatus::loading: return std::nullopt;
    case AuthStatus::authenticated: return atRoot || atSignIn ? std::optional<QString>(kHome) : std::nullopt;
    case AuthStatus::unauthenticated: return atSignIn ? std::nullopt : std::optional<QString>(kLogin);
    }
    return std::nullopt;
}

AppRouter::AppRouter(std::shared_ptr<AuthStatusSource> auth, std::vector<RouteDef> routes)
    : _auth(std::move(auth)), _routes(std::move(routes)) {
    // The refresh source: every change of the sign-in status re-runs the redirect.
    if (_auth) _authSubscription = _auth->onStatusChanged([this](AuthStatus) { refresh(); });
}

AppRouter::~AppRouter() { dispose(); }

void AppRouter::dispose() {
    if (_disposed) return;
    _disposed = true;
    _authSubscription.reset();
    _navigatorSubscription.reset();
    if (_navigator) _navigator->setProperty(kRouterProperty, QVariant());
}

AppRouter *AppRouter::of(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant v = w->property(kRouterProperty);
        if (v.isValid()) return static_cast<AppRouter *>(v.value<void *>());
    }
    if (AppContainer *c = AppContainer::current()) {
        if (auto r = c->peek(appRouterProvider)) return r.get();
    }
    return nullptr;
}

ui::Navigator *AppRouter::navigator() {
    if (_navigator) return _navigator;
    auto *nav = new ui::Navigator();
    nav->setObjectName(QStringLiteral("rootNavigator"));
    nav->setProperty(kRouterProperty, QVariant::fromValue<void *>(this));
    _navigator = nav;
    rootNavigatorKey.set(nav);
    _navigatorSubscription = nav->onChanged([this] { _changed.notify(); });
    go(kRoot); // the first redirect runs on the start-up status
    return nav;
}

void AppRouter::go(const QString &location) { navigate(Op::go, location); }

void AppRouter::goNamed(const QString &name) {
    if (auto path = pathOfName(_routes, name)) go(*path);
}

SharedFuture<QVariant> AppRouter::push(const QString &location) { return navigate(Op::push, location); }

void AppRouter::replace(const QString &location) { navigate(Op::replace, location); }

bool AppRouter::pop(const QVariant &result) { return _navigator && _navigator->pop(result); }

bool AppRouter::canPop() const { return _navigator && _navigator->canPop(); }

std::vector<AppRouter::Match> AppRouter::matches() const {
    std::vector<Match> out;
    if (!_navigator) return out;
    for (int i = 0; i < _navigator->depth(); ++i) {
        const auto &s = _navigator->settingsAt(i);
        out.push_back(Match{s.location, s.matchedLocation, s.name});
    }
    return out;
}

QString AppRouter::currentLocation() const {
    const ui::RouteSettings *top = _navigator ? _navigator->topSettings() : nullptr;
    return top ? top->location : QString();
}

void AppRouter::refresh() {
    if (_disposed || !_navigator || !_auth) return;
    const ui::RouteSettings *top = _navigator->topSettings();
    if (!top) return;
    if (auto target = authRedirect(_auth->status(), top->matchedLocation)) go(*target);
}

ui::PageSpec AppRouter::pageFor(const Location &loc, const std::vector<RouteMatch> &chain, size_t index) {
    const RouteMatch &m = chain[index];
    RouteState state;
    state.location = loc;
    state.matchedLocation = m.matchedLocation;
    state.name = m.route->name;
    state.pathParameters = m.pathParameters;
    state.pageKey = QStringLiteral("p%1").arg(++_pageKeys);
    ui::PageSpec spec;
    spec.page = m.route->build ? m.route->build(state) : new RouteStandInPage(state.name, {});
    spec.kind = m.route->kind;
    // A page records the deepest route of its location: for the shell, the
    // branch route it stands for.
    const RouteMatch &deepest = m.route->shell ? chain.back() : m;
    spec.settings = ui::RouteSettings{deepest.route->name, loc.full, deepest.matchedLocation, state.pageKey};
    return spec;
}

SharedFuture<QVariant> AppRouter::navigate(Op op, const QString &location) {
    Completer<QVariant> none;
    none.complete(QVariant());
    if (_disposed) return none.future();
    ui::Navigator *nav = navigator();

    Location loc = Location::parse(location);
    std::vector<RouteMatch> chain = matchPath(_routes, loc.path);
    const QString matched = chain.empty() ? loc.path : chain.back().matchedLocation;
    if (_auth) {
        if (auto target = authRedirect(_auth->status(), matched)) {
            loc = Location::parse(*target);
            chain = matchPath(_routes, loc.path);
            op = Op::go;
        }
    }

    std::vector<ui::PageSpec> pages;
    if (chain.empty()) {
        const QString key = QStringLiteral("p%1").arg(++_pageKeys);
        pages.push_back(ui::PageSpec{new RouteErrorPage(loc.full), ui::PageKind::slide,
                                     ui::RouteSettings{QString(), loc.full, loc.path, key}});
    } else if (op == Op::go && !chain.front().route->shell) {
        for (size_t i = 0; i < chain.size(); ++i) pages.push_back(pageFor(loc, chain, i));
    } else {
        // The shell shows one page for all its locations; a push or replace
        // shows the deepest route alone.
        pages.push_back(pageFor(loc, chain, chain.front().route->shell ? 0 : chain.size() - 1));
    }

    switch (op) {
    case Op::go: nav->setPages(std::move(pages)); return none.future();
    case Op::push: return nav->push(pages.back().page, pages.back().kind, pages.back().settings);
    case Op::replace: nav->replaceTop(pages.back().page, pages.back().kind, pages.back().settings); return none.future();
    }
    return none.future();
}

const Provider<AppRouter> appRouterProvider{"appRouterProvider", [](AppContainer &c) {
                                                return std::make_shared<AppRouter>(c.read(authStatusSourceProvider));
                                            }};

} // namespace lirune::router
