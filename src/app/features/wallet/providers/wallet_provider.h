#pragma once

#include "core/di/app_container.h"
#include "features/wallet/providers/wallet_notifier.h"

namespace lirune {

// The wallet state of the whole container. Logout invalidates it, so a new
// sign-in starts from an empty wallet state.
extern const Provider<WalletNotifier> walletProvider;

} // namespace lirune
