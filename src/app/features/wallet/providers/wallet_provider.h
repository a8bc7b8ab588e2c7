#pragma once

#include "core/di/app_container.h"

#include <QObject>

namespace lirune {

class ApiClient;

struct WalletState {
    bool isLoading = false;
    int transactionPage = 1;
    bool hasMoreTransactions = true;
    // The account and the bill come with the wallet feature.
};

// The signed-in user's wallet state; logout invalidates it, so the next
// sign-in starts from an empty state.
class WalletNotifier : public QObject {
    Q_OBJECT
public:
    explicit WalletNotifier(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}
    const WalletState &state() const { return _state; }

Q_SIGNALS:
    void stateChanged();

private:
    std::shared_ptr<ApiClient> _client;
    WalletState _state;
};

extern const Provider<WalletNotifier> walletProvider;

} // namespace lirune
