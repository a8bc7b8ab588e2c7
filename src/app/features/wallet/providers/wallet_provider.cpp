#include "features/wallet/providers/wallet_provider.h"

#include "core/services/session/session_scoped.h"
#include "features/wallet/services/wallet_service.h"

namespace lirune {

const Provider<WalletNotifier> walletProvider{
    "walletProvider", [](AppContainer &c) { return makeQObject<WalletNotifier>(c.read(walletServiceProvider)); }};
const session::EndOfSession walletEnd{session::EndStep::wallet, session::invalidating(walletProvider)};


} // namespace lirune
