#include "features/wallet/providers/wallet_state.h"

#include "core/utils/copy_with.h"

namespace lirune {

WalletState WalletState::copyWith(const WalletStateChanges &c) const {
    WalletState s = *this;
    applyChange(s.wallet, c.wallet);
    applyChange(s.transactions, c.transactions);
    applyChange(s.isLoading, c.isLoading);
    applyChange(s.isTransactionsLoading, c.isTransactionsLoading);
    s.error = c.error;
    applyChange(s.transactionPage, c.transactionPage);
    applyChange(s.hasMoreTransactions, c.hasMoreTransactions);
    return s;
}

} // namespace lirune
