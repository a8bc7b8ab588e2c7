#include "features/wallet/widgets/wallet_bubble_refresh_notifier.h"

namespace lirune {

WalletBubbleRefreshNotifier &WalletBubbleRefreshNotifier::_instance() {
    static WalletBubbleRefreshNotifier *instance = new WalletBubbleRefreshNotifier(); // lives with the process
    return *instance;
}

} // namespace lirune
