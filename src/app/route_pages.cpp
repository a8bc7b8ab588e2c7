#include "core/router/route_pages.h"

#include "core/di/app_container.h"
#include "core/router/route_args.h"
#include "core/router/route_stand_in_page.h"
#include "features/announcements/pages/official_announcement_page.h"
#include "features/auth/pages/login_page.h"
#include "features/auth/pages/register_page.h"
#include "features/call/pages/call_page.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/pages/qr_scanner_page.h"
#include "features/chat/widgets/group_edit/group_edit_page.h"
#include "features/contacts/pages/new_contact_page.h"
#include "features/home/home_page.h"
#include "features/moments/pages/moments_page.h"
#include "features/profile/pages/channel_profile_page.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/search/pages/search_page.h"
#include "features/settings/pages/personalization_page.h"
#include "features/settings/pages/profile_page.h"
#include "features/splash/splash_page.h"
#include "features/wallet/pages/recharge_page.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/pages/transaction_list_page.h"
#include "features/wallet/pages/wallet_page.h"
#include "features/wallet/pages/withdraw_page.h"
#include "features/wallet/providers/wallet_provider.h"

namespace lirune::router::pages {
namespace {

// SCAFFOLDING: stand-in pages until each route's page is built.
QWidget *standIn(const RouteState &s, QStringList details = {}) { return new RouteStandInPage(s.name, details); }

} // namespace

QWidget *splash(const RouteState &) { return new SplashPage(); }

QWidget *chatDetail(const RouteState &s) {
    const auto a = ChatRouteArgs::from(s);
    auto *page = new ChatDetailPage(a.chatId, a.name, a.avatar, a.type, a.action, false);
    // A missing target and an empty one both mean no jump. The request is made on the finished
    // page, before the caller can show it.
    if (a.jumpTo && !a.jumpTo->isEmpty()) page->jumpToOnLoad(*a.jumpTo);
    return page;
}

QWidget *channel(const RouteState &s) {
    const auto a = ChannelRouteArgs::from(s);
    if (AppContainer *c = AppContainer::current()) return new OfficialAnnouncementPage(*c, a.channelId, a.name);
    return standIn(s, {QStringLiteral("channelId: ") + a.channelId, QStringLiteral("name: ") + a.name});
}

QWidget *search(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new SearchPage(*c, false);
    return standIn(s);
}

QWidget *groupEdit(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new GroupEditPage(*c, GroupEditRouteArgs::from(s).chatId, false);
    return standIn(s, {QStringLiteral("chatId: ") + GroupEditRouteArgs::from(s).chatId});
}

QWidget *userProfile(const RouteState &s) {
    const auto a = UserProfileRouteArgs::from(s);
    return new UserProfilePage(a.userId, a.name, a.avatar, a.chatId, false);
}

QWidget *groupProfile(const RouteState &s) {
    // Group and channel profiles share one argument type; the second argument says which parameter
    // supplies the id, "groupId" here and "channelId" in channelProfile. It has to match the name
    // the route uses.
    const auto a = ProfileRouteArgs::from(s, QStringLiteral("groupId"));
    return new GroupProfilePage(a.id, a.name, a.avatar, false);
}

QWidget *channelProfile(const RouteState &s) {
    const auto a = ProfileRouteArgs::from(s, QStringLiteral("channelId"));
    return new ChannelProfilePage(a.id, a.name, a.avatar, false);
}

QWidget *qrScanner(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new QrScannerPage(*c);
    return standIn(s);
}
// Also serves newContact below, so a change here alters both routes.
QWidget *searchUsers(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new NewContactPage(*c, false);
    return standIn(s);
}
// Nothing from the route reaches the page, so which call it shows is not decided here.
QWidget *call(const RouteState &) { return new CallPage(); }
// The page gets the matched location because the home serves several branch locations and needs to
// know which one was asked for.
QWidget *home(const RouteState &s) { return new HomePage(s.matchedLocation); }
// Branch pages: the shell never shows them (it shows the home for every
// branch location); they exist for the table's completeness.
QWidget *chats(const RouteState &s) { return standIn(s); }
QWidget *contacts(const RouteState &s) { return standIn(s); }
QWidget *newContact(const RouteState &s) { return searchUsers(s); }
QWidget *moments(const RouteState &) { return new MomentsPage(false); }
QWidget *settings(const RouteState &s) { return standIn(s); }
// Unlike the neighbouring branch factories, this one builds a real page whenever a container
// exists.
QWidget *profile(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new ProfilePage(*c, false);
    return standIn(s);
}
QWidget *chatSettings(const RouteState &s) { return standIn(s); }
QWidget *personalization(const RouteState &s) {
    if (AppContainer *c = AppContainer::current()) return new PersonalizationPage(*c);
    return standIn(s);
}
// The wallet, recharge, withdraw and transaction pages come from their own create() functions and
// ignore the route state, so a missing container is not handled at this level.
QWidget *wallet(const RouteState &) { return WalletPage::create(false); }
QWidget *recharge(const RouteState &) { return RechargePage::create(); }
QWidget *withdraw(const RouteState &) { return WithdrawPage::create(); }
QWidget *transactions(const RouteState &) { return TransactionListPage::create(); }

QWidget *setPayPassword(const RouteState &s) {
    AppContainer *c = AppContainer::current();
    if (!c)
        return standIn(s, {QStringLiteral("update: ") +
                           (SetPayPasswordRouteArgs::from(s).update ? QStringLiteral("true") : QStringLiteral("false"))});
    // The wallet object is read here and handed over, so the page does not look it up itself.
    return new SetPayPasswordPage(SetPayPasswordRouteArgs::from(s).update, c->read(walletProvider));
}

QWidget *login(const RouteState &) { return new LoginPage(); }
// The suffix is needed because register is a reserved word in C++ and cannot name a function.
QWidget *registerPage(const RouteState &) { return new RegisterPage(); }

} // namespace lirune::router::pages
