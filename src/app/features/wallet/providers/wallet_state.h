#pragma once

#include "features/wallet/models/transaction.h"
#include "features/wallet/models/wallet_info.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// What WalletState::copyWith replaces. `error` is not a "keep" field: the
// copy takes exactly the error given here, so every change clears the error
// unless it sets one. The account cannot be set back to none.
struct WalletStateChanges {
    std::optional<WalletInfo> wallet;
    std::optional<QList<Transaction>> transactions;
    std::optional<bool> isLoading;
    std::optional<bool> isTransactionsLoading;
    std::optional<QString> error;
    std::optional<qint64> transactionPage;
    std::optional<bool> hasMoreTransactions;
};

// The signed-in user's account, the bill loaded so far, loading flags and
// the last failure to show. Immutable; the notifier replaces it as a whole.
struct WalletState {
    std::optional<WalletInfo> wallet;
    QList<Transaction> transactions; // in the order of the pages loaded
    bool isLoading = false;
    bool isTransactionsLoading = false;
    std::optional<QString> error;
    qint64 transactionPage = 1; // the last page of the bill loaded
    bool hasMoreTransactions = true;

    WalletState copyWith(const WalletStateChanges &changes) const;
};

} // namespace lirune
