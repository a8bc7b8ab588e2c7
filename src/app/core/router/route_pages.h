#pragma once

#include "core/router/route_state.h"

class QWidget;

namespace lirune::router::pages {

// The page of each route. Routes whose pages come with later work build a
// RouteStandInPage (scaffolding) here; each is replaced by its real page.
QWidget *splash(const RouteState &s);
QWidget *chatDetail(const RouteState &s);
QWidget *channel(const RouteState &s);
QWidget *search(const RouteState &s);
QWidget *groupEdit(const RouteState &s);
QWidget *userProfile(const RouteState &s);
QWidget *groupProfile(const RouteState &s);
QWidget *channelProfile(const RouteState &s);
QWidget *qrScanner(const RouteState &s);
QWidget *searchUsers(const RouteState &s);
QWidget *call(const RouteState &s);
QWidget *home(const RouteState &s); // the shell: every branch location shows it
QWidget *chats(const RouteState &s);
QWidget *contacts(const RouteState &s);
QWidget *newContact(const RouteState &s);
QWidget *moments(const RouteState &s);
QWidget *settings(const RouteState &s);
QWidget *profile(const RouteState &s);
QWidget *chatSettings(const RouteState &s);
QWidget *personalization(const RouteState &s);
QWidget *wallet(const RouteState &s);
QWidget *recharge(const RouteState &s);
QWidget *withdraw(const RouteState &s);
QWidget *transactions(const RouteState &s);
QWidget *setPayPassword(const RouteState &s);
QWidget *login(const RouteState &s);
QWidget *registerPage(const RouteState &s);

} // namespace lirune::router::pages
