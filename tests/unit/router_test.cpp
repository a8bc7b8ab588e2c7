#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "core/router/route_stand_in_page.h"
#include "core/ui/navigator.h"
#include "fake_scheduler.h"
#include "features/home/home_page.h"
#include "features/splash/splash_page.h"
#include "features/wallet/pages/withdraw_page.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::router;
using Status = AuthStatus;

namespace {

RouteState stateFor(const QString &location) {
    static const std::vector<RouteDef> routes = appRoutes();
    RouteState s;
    s.location = Location::parse(location);
    const auto chain = matchPath(routes, s.location.path);
    if (!chain.empty()) {
        s.matchedLocation = chain.back().matchedLocation;
        s.name = chain.back().route->name;
        s.pathParameters = chain.back().pathParameters;
    }
    return s;
}

// A router over a navigator that is not on screen: every change is immediate.
struct RouterFixture {
    explicit RouterFixture(Status initial)
        : auth(std::make_shared<ManualAuthStatusSource>(initial)), router(auth) {
        nav.reset(router.navigator());
    }
    QString top() const { return router.matches().empty() ? QString() : router.matches().back().matchedLocation; }
    QString topLocation() const { return router.currentLocation(); }
    QWidget *topPage() const { return nav->topPage(); }
    QStringList stack() const {
        QStringList out;
        for (const auto &m : router.matches()) out << m.matchedLocation;
        return out;
    }
    std::shared_ptr<ManualAuthStatusSource> auth;
    AppRouter router;
    std::unique_ptr<ui::Navigator> nav;
};

} // namespace

class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redirectRule_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target"); // empty = stay
        const QStringList places = {"/", "/login", "/register", "/home", "/chat/5", "/user/7", "/settings/profile", "/foo"};
        for (const QString &p : places) {
            const bool root = p == "/";
            const bool signIn = p == "/login" || p == "/register";
            QTest::addRow("initial %s", qPrintable(p)) << Status::initial << p << (root ? "" : "/");
            QTest::addRow("loading %s", qPrintable(p)) << Status::loading << p << "";
            QTest::addRow("authenticated %s", qPrintable(p))
                << Status::authenticated << p << (root || signIn ? "/home" : "");
            QTest::addRow("unauthenticated %s", qPrintable(p)) << Status::unauthenticated << p << (signIn ? "" : "/login");
        }
    }
    void redirectRule() {
        QFETCH(Status, status);
        QFETCH(QString, location);
        QFETCH(QString, target);
        QCOMPARE(authRedirect(status, location).value_or(QString()), target);
        // Every target satisfies the rule itself.
        if (!target.isEmpty()) QVERIFY(!authRedirect(status, target));
    }

    void redirectOnNavigation_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("initial at a chat") << Status::initial << "/chat/5" << "/";
        QTest::newRow("loading at /login") << Status::loading << "/login" << "/login";
        QTest::newRow("loading at /") << Status::loading << "/" << "/";
        QTest::newRow("authenticated at /register") << Status::authenticated << "/register" << "/home";
        QTest::newRow("authenticated at a user") << Status::authenticated << "/user/7" << "/user/7";
        QTest::newRow("unauthenticated at a chat") << Status::unauthenticated << "/chat/5?name=a" << "/login";
        QTest::newRow("unauthenticated at /register") << Status::unauthenticated << "/register" << "/register";
        QTest::newRow("unauthenticated at an unknown place") << Status::unauthenticated << "/foo" << "/login";
    }
    void redirectOnNavigation() {
        QFETCH(Status, status);
        QFETCH(QString, location);
        QFETCH(QString, shown);
        RouterFixture f(status);
        f.router.go(location);
        QCOMPARE(f.top(), shown);
        RouterFixture g(status);
        (void)g.router.push(location);
        QCOMPARE(g.top(), shown);
    }

    void startsAtTheSplashAndLeavesItWhenTheStatusSettles() {
        RouterFixture f(Status::initial);
        QCOMPARE(f.stack(), QStringList({"/"}));
        QVERIFY(dynamic_cast<SplashPage *>(f.topPage()));
        f.auth->set(Status::loading);
        QCOMPARE(f.stack(), QStringList({"/"}));
        f.auth->set(Status::unauthenticated);
        QCOMPARE(f.stack(), QStringList({"/login"}));
        f.auth->set(Status::authenticated);
        QCOMPARE(f.stack(), QStringList({"/home"}));
        QVERIFY(dynamic_cast<HomePage *>(f.topPage()));
    }

    void logoutAnywhereReplacesTheStackWithLogin() {
        RouterFixture f(Status::authenticated);
        f.router.go("/home");
        (void)f.router.push("/chat/1");
        (void)f.router.push("/user/2");
        QCOMPARE(f.stack(), QStringList({"/home", "/chat/1", "/user/2"}));
        f.auth->set(Status::unauthenticated);
        QCOMPARE(f.stack(), QStringList({"/login"}));
    }

    void chatRouteArguments_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar"); // "-" = none
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action"); // "-" = none
        QTest::addColumn<QString>("jumpTo"); // "-" = none
        QTest::newRow("no query") << "/chat/7" << "7" << "" << "-" << "private" << "-" << "-";
        QTest::newRow("group") << "/chat/7?type=group" << "7" << "" << "-" << "group" << "-" << "-";
        QTest::newRow("channel") << "/chat/7?type=channel" << "7" << "" << "-" << "channel" << "-" << "-";
        QTest::newRow("name is case-sensitive") << "/chat/7?type=Group" << "7" << "" << "-" << "private" << "-" << "-";
        QTest::newRow("unknown type") << "/chat/7?type=secret" << "7" << "" << "-" << "private" << "-" << "-";
        QTest::newRow("decoded values") << "/chat/7?name=a%20b%26c&avatar=https%3A%2F%2Fh%2Fa.png%3Fx%3D1&action=call"
                                        << "7" << "a b&c" << "https://h/a.png?x=1" << "private" << "call" << "-";
        QTest::newRow("plus is a blank") << "/chat/7?name=a+b" << "7" << "a b" << "-" << "private" << "-" << "-";
        QTest::newRow("empty avatar is given") << "/chat/7?avatar=" << "7" << "" << "" << "private" << "-" << "-";
        QTest::newRow("encoded id") << "/chat/a%2Fb" << "a/b" << "" << "-" << "private" << "-" << "-";
        QTest::newRow("message to jump to") << "/chat/7?type=group&jump_to=m%2F42" << "7" << "" << "-" << "group" << "-"
                                            << "m/42";
        QTest::newRow("chinese name") << "/chat/9?name=%E5%BC%A0%E4%B8%89" << "9" << "张三" << "-" << "private" << "-" << "-";
    }
    void chatRouteArguments() {
        QFETCH(QString, location);
        QFETCH(QString, chatId);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(QString, jumpTo);
        const RouteState s = stateFor(location);
        QCOMPARE(s.name, QStringLiteral("chatDetail"));
        const auto a = ChatRouteArgs::from(s);
        QCOMPARE(a.chatId, chatId);
        QCOMPARE(a.name, name);
        QCOMPARE(a.avatar.value_or("-"), avatar);
        QCOMPARE(chatTypeName(a.type), type);
        QCOMPARE(a.action.value_or("-"), action);
        QCOMPARE(a.jumpTo.value_or("-"), jumpTo);
        QVERIFY(!a.isEmbedded);
    }

    void otherRouteArguments() {
        QCOMPARE(SetPayPasswordRouteArgs::from(stateFor("/wallet/set-password?update=true")).update, true);
        QCOMPARE(SetPayPasswordRouteArgs::from(stateFor("/wallet/set-password?update=1")).update, false);
        QCOMPARE(SetPayPasswordRouteArgs::from(stateFor("/wallet/set-password?update=TRUE")).update, false);
        QCOMPARE(SetPayPasswordRouteArgs::from(stateFor("/wallet/set-password")).update, false);
        const auto channel = ChannelRouteArgs::from(stateFor("/channel/5"));
        QCOMPARE(channel.channelId, QStringLiteral("5"));
        QVERIFY(channel.name.isEmpty());
        const auto user = UserProfileRouteArgs::from(stateFor("/user/u1?name=Ann&chat_id=3"));
        QCOMPARE(user.userId, QStringLiteral("u1"));
        QCOMPARE(user.name.value_or("-"), QStringLiteral("Ann"));
        QVERIFY(!user.avatar);
        QCOMPARE(user.chatId.value_or("-"), QStringLiteral("3"));
        const auto group = ProfileRouteArgs::from(stateFor("/group/g1/profile"), "groupId");
        QCOMPARE(group.id, QStringLiteral("g1"));
        QVERIFY(!group.name); // no default for profile names
        QCOMPARE(GroupEditRouteArgs::from(stateFor("/group/edit/9")).chatId, QStringLiteral("9"));
    }

    void pathsMatchTheirRoutes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name"); // empty = no route
        QTest::newRow("root") << "/" << "splash";
        QTest::newRow("channel") << "/channel/5" << "channel";
        QTest::newRow("channel profile") << "/channel/5/profile" << "channelProfile";
        QTest::newRow("group edit") << "/group/edit/9" << "groupEdit";
        QTest::newRow("group profile") << "/group/9/profile" << "groupProfile";
        QTest::newRow("modal search") << "/search-users" << "searchUsers";
        QTest::newRow("shell branch") << "/home" << "chats";
        QTest::newRow("shell child") << "/contacts/new" << "newContact";
        QTest::newRow("settings child") << "/settings/chat-settings" << "chatSettings";
        QTest::newRow("wallet child") << "/wallet/transactions" << "transactions";
        QTest::newRow("trailing slash") << "/search/" << "search";
        QTest::newRow("missing parameter") << "/chat" << "";
        QTest::newRow("missing parameter with slash") << "/chat/" << "";
        QTest::newRow("unknown") << "/foo" << "";
        QTest::newRow("too deep") << "/chat/5/more" << "";
        QTest::newRow("unknown child") << "/wallet/unknown" << "";
    }
    void pathsMatchTheirRoutes() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        const auto routes = appRoutes();
        const auto chain = matchPath(routes, Location::parse(path).path);
        QCOMPARE(chain.empty() ? QString() : chain.back().route->name, name);
    }

    void errorPageNamesTheFullLocation_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("unknown") << "/foo";
        QTest::newRow("with query") << "/foo?x=1&y=%20";
        QTest::newRow("missing parameter") << "/user";
    }
    void errorPageNamesTheFullLocation() {
        QFETCH(QString, location);
        RouterFixture f(Status::authenticated);
        f.router.go(location);
        auto *page = dynamic_cast<RouteErrorPage *>(f.topPage());
        QVERIFY(page);
        QCOMPARE(page->text(), QStringLiteral("页面不存在: ") + location);
    }

    void goBuildsEveryPageOfTheLocation() {
        RouterFixture f(Status::authenticated);
        f.router.go("/wallet/recharge");
        QCOMPARE(f.stack(), QStringList({"/wallet", "/wallet/recharge"}));
        // The shell shows the home for each of its locations, child pages included.
        f.router.go("/settings/profile");
        QCOMPARE(f.stack(), QStringList({"/settings/profile"}));
        QVERIFY(dynamic_cast<HomePage *>(f.topPage()));
        (void)f.router.push("/contacts/new");
        QCOMPARE(f.nav->depth(), 2);
        QVERIFY(dynamic_cast<HomePage *>(f.topPage()));
        // A pushed nested location shows its deepest route alone.
        (void)f.router.push("/wallet/withdraw");
        QVERIFY(dynamic_cast<WithdrawPage *>(f.topPage()));
        QCOMPARE(f.nav->depth(), 3);
        QCOMPARE(f.nav->kindAt(f.nav->depth() - 1), ui::PageKind::slide);
    }

    void routeKinds() {
        RouterFixture f(Status::authenticated);
        const auto kindOf = [&](const QString &loc) {
            (void)f.router.push(loc);
            return f.nav->kindAt(f.nav->depth() - 1);
        };
        QCOMPARE(kindOf("/search-users"), ui::PageKind::modal);
        QCOMPARE(kindOf("/call"), ui::PageKind::call);
        QCOMPARE(kindOf("/chat/1"), ui::PageKind::slide);
        f.auth->set(Status::unauthenticated);
        QCOMPARE(f.nav->kindAt(0), ui::PageKind::fade); // the sign-in page fades in
    }

    void pushCompletesWithThePoppedValue() {
        RouterFixture f(Status::authenticated);
        f.router.go("/home");
        auto result = f.router.push("/user/7");
        QVERIFY(!result.isReady());
        QVERIFY(f.router.pop(QStringLiteral("picked")));
        QVERIFY(result.isReady());
        QCOMPARE(result.result().toString(), QStringLiteral("picked"));
        QVERIFY(!f.router.pop()); // the last page stays
    }

    void goNamedFindsSignInRoutes() {
        RouterFixture f(Status::unauthenticated);
        f.router.goNamed("register");
        QCOMPARE(f.top(), QStringLiteral("/register"));
        f.router.goNamed("login");
        QCOMPARE(f.top(), QStringLiteral("/login"));
    }

    void locationsKeepTheirQuery() {
        RouterFixture f(Status::authenticated);
        (void)f.router.push("/chat/3?name=x&type=group");
        QCOMPARE(f.topLocation(), QStringLiteral("/chat/3?name=x&type=group"));
        QCOMPARE(f.top(), QStringLiteral("/chat/3"));
    }

    // --- AppNavigation ---------------------------------------------------------

    void chatLocations_data() {
        QTest::addColumn<QString>("name");   // "-" = not given
        QTest::addColumn<QString>("avatar"); // "-" = not given
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing but the type") << "" << "-" << "/chat/5?type=private";
        QTest::newRow("name not given") << "-" << "" << "/chat/5?type=private";
        QTest::newRow("all") << "A b" << "https://h/a.png" << "/chat/5?name=A+b&avatar=https%3A%2F%2Fh%2Fa.png&type=private";
        QTest::newRow("reserved characters") << "x&y=z" << "-" << "/chat/5?name=x%26y%3Dz&type=private";
    }
    void chatLocations() {
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(QString, expected);
        auto opt = [](const QString &v) { return v == "-" ? std::nullopt : std::optional<QString>(v); };
        auto [path, query] = *AppNavigation::chatTarget("5", "private", opt(avatar), opt(name));
        QCOMPARE(buildLocation(path, query), expected);
        // The router reads back what was written.
        if (name != "-" && !name.isEmpty()) QCOMPARE(Location::parse(expected).queryValue("name").value_or("-"), name);
    }

    void profileLocations() {
        auto [u1, q1] = *AppNavigation::userProfileTarget("7", "Ann", std::nullopt, QString());
        QCOMPARE(buildLocation(u1, q1), QStringLiteral("/user/7?name=Ann"));
        auto [u2, q2] = *AppNavigation::userProfileTarget("7", "", QString("a"), QString("c9"));
        QCOMPARE(buildLocation(u2, q2), QStringLiteral("/user/7?avatar=a&chat_id=c9"));
        auto [g, gq] = *AppNavigation::groupProfileTarget("g1", "", std::nullopt);
        QCOMPARE(buildLocation(g, gq), QStringLiteral("/group/g1/profile"));
        auto [c, cq] = *AppNavigation::channelProfileTarget("c1", "News", QString());
        QCOMPARE(buildLocation(c, cq), QStringLiteral("/channel/c1/profile?name=News"));
    }

    // Ids go into the location as one encoded path segment: the route matches
    // the intended page and hands the page the id as it was; opening it again
    // finds the page on the stack. Ids that cannot be a segment open nothing.
    void idsAreOneEncodedSegment_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("chat with a slash") << "chat" << "a/b" << "/chat/a%2Fb";
        QTest::newRow("chat with query and fragment marks") << "chat" << "x?y#z" << "/chat/x%3Fy%23z";
        QTest::newRow("chat with a percent sign") << "chat" << "100%" << "/chat/100%25";
        QTest::newRow("user climbing out") << "user" << "../settings" << "/user/..%2Fsettings";
        QTest::newRow("group with a blank") << "group" << "g 1" << "/group/g%201/profile";
        QTest::newRow("channel in Chinese") << "channel" << "频道" << "/channel/%E9%A2%91%E9%81%93/profile";
        QTest::newRow("plain chat") << "chat" << "5" << "/chat/5";
        QTest::newRow("empty chat id") << "chat" << "" << "";
        QTest::newRow("dot user id") << "user" << "." << "";
        QTest::newRow("dot-dot group id") << "group" << ".." << "";
    }
    void idsAreOneEncodedSegment() {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(QString, path);
        RouterFixture f(Status::authenticated);
        f.router.go("/home");
        const auto open = [&] {
            if (kind == "chat") AppNavigation::openChatWithRouter(f.router, id, "private");
            else if (kind == "user") AppNavigation::openUserProfile(f.nav.get(), id, "Ann");
            else if (kind == "group") AppNavigation::openGroupProfile(f.nav.get(), id, "G");
            else AppNavigation::openChannelProfile(f.nav.get(), id, "C");
        };
        const auto target = kind == "chat"   ? AppNavigation::chatTarget(id, "private", std::nullopt, std::nullopt)
                            : kind == "user"  ? AppNavigation::userProfileTarget(id, "Ann", std::nullopt, std::nullopt)
                            : kind == "group" ? AppNavigation::groupProfileTarget(id, "G", std::nullopt)
                                              : AppNavigation::channelProfileTarget(id, "C", std::nullopt);
        open();
        if (path.isEmpty()) {
            QVERIFY(!target);
            QCOMPARE(f.stack(), QStringList{"/home"});
            return;
        }
        QCOMPARE(target->first, path);
        QCOMPARE(f.stack(), (QStringList{"/home", path}));
        const RouteState s = stateFor(f.topLocation());
        const QString routeName = kind == "chat" ? "chatDetail" : kind == "user" ? "userProfile"
                                : kind == "group" ? "groupProfile" : "channelProfile";
        const QString idKey = kind == "chat" ? "chatId" : kind == "user" ? "userId" : kind == "group" ? "groupId" : "channelId";
        QCOMPARE(s.name, routeName);
        QCOMPARE(s.pathParameter(idKey), id);
        (void)f.router.push("/user/other");
        open();
        QCOMPARE(f.stack(), (QStringList{"/home", path}));
    }

    void openingAChatOnTheStackReturnsToIt() {
        RouterFixture f(Status::authenticated);
        f.router.go("/home");
        AppNavigation::openChatWithRouter(f.router, "5", "group", std::nullopt, QString("First"));
        QWidget *chatPage = f.topPage();
        AppNavigation::openUserProfile(f.nav.get(), "9", "Bob");
        AppNavigation::openGroupProfile(f.nav.get(), "5", "First");
        QCOMPARE(f.stack(), QStringList({"/home", "/chat/5", "/user/9", "/group/5/profile"}));
        AppNavigation::openChatWithRouter(f.router, "5", "private", QString("x"), QString("Second"));
        QCOMPARE(f.stack(), QStringList({"/home", "/chat/5"}));
        QCOMPARE(f.topPage(), chatPage); // the page keeps the values it was opened with
        QCOMPARE(f.topLocation(), QStringLiteral("/chat/5?name=First&type=group"));
    }

    void openingPushesAfterThirtyPops() {
        RouterFixture f(Status::authenticated);
        f.router.go("/home");
        AppNavigation::openChatWithRouter(f.router, "5", "private");
        for (int i = 0; i < 31; ++i) (void)f.router.push(QStringLiteral("/user/%1").arg(i));
        QCOMPARE(f.nav->depth(), 33);
        AppNavigation::openChatWithRouter(f.router, "5", "private");
        // 30 popped, the chat still under one page: a fresh chat page on top.
        QCOMPARE(f.nav->depth(), 33 - 30 + 1);
        QCOMPARE(f.stack().mid(0, 3), QStringList({"/home", "/chat/5", "/user/0"}));
        QCOMPARE(f.top(), QStringLiteral("/chat/5"));
    }

    void openingWithoutAStackPushes() {
        auto auth = std::make_shared<ManualAuthStatusSource>(Status::authenticated);
        AppRouter router(auth);
        QVERIFY(!AppNavigation::popToExisting(router, "/chat/5"));
        AppNavigation::openChatWithRouter(router, "5", "private");
        std::unique_ptr<ui::Navigator> nav(router.navigator());
        QCOMPARE(router.matches().back().matchedLocation, QStringLiteral("/chat/5"));
    }
};

LIRUNE_TEST_MAIN(RouterTest)
#include "router_test.moc"
