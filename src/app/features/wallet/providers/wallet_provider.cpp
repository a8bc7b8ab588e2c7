#include "features/wallet/providers/wallet_provider.h"

#include "core/services/api/api_client.h"

namespace lirune {

const Provider<WalletNotifier> walletProvider{
    "walletProvider", [](AppContainer &c) { return makeQObject<WalletNotifier>(c.read(apiClientProvider)); }};

} // namespace lirune
