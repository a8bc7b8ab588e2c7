/*
 * Records the new account before running the account-change drops, so whatever they rebuild
 * already reads that account's preferences.
 */
#include "core/services/session/account_switch.h"

#include "core/di/app_container.h"
#include "core/services/session/session_data.h"
#include "core/services/session/session_scoped.h"

namespace lirune::session {

void switchAccount(AppContainer &c, const QString &uuid) {
    if (uuid == cacheOwner()) return;
    setCacheOwner(uuid);
    changeAccount(c);
}

} // namespace lirune::session
