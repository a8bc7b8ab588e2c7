#include "features/wallet/providers/wallet_provider.h"

#include "features/wallet/services/wallet_service.h"

namespace lirune {

const Provider<WalletNotifier> walletProvider{
    "walletProvider", [](AppContainer &c) { return makeQObject<WalletNotifier>(c.read(walletServiceProvider)); }};

} // namespace lirune
