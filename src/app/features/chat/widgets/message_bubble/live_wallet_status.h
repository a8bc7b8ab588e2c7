#pragma once

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"

#include <QCoroTask>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

class WalletService;

// Where a live wallet card asks: the wallet service and the signed-in user
// whose cached statuses it reads and writes. Without a service nothing is
// fetched (nobody signed in).
struct WalletBubbleEnv {
    std::shared_ptr<WalletService> service;
    QString userId;
};
// The running application's service and user.
WalletBubbleEnv currentWalletBubbleEnv();

// The freshest known state of one red-packet or transfer message while its
// row is shown. On start it takes the state remembered by the status cache
// (memory at once, else the store); while the item is still open (an active
// red packet, a pending transfer) it asks the server after the id's spread
// delay, and again on every wallet event. One request at a time: a request
// asked for while one runs is dropped. Every answer is cached; a different
// one replaces the shown state and repaints. Final items are asked for only
// after their detail sheet closed. Destroying the state stops everything; an
// answer arriving later is dropped uncached.
template <class Info>
class LiveWalletStatus final : public BubbleState {
public:
    LiveWalletStatus() = default;
    ~LiveWalletStatus() override;

    // Starts the state with the message's record (once; later calls do nothing).
    void start(const Info &fromMessage, WalletBubbleEnv env, std::function<void()> repaint);
    bool started() const { return _started; }

    // The state fetched or cached, else the message's.
    const Info &shown() const { return _current ? *_current : _message; }
    bool fetching() const { return _fetching; }

    void fetchStatus();
    // False once the state is gone (for work that outlives a tap).
    Lifetime::Guard guard() const { return _life.guard(); }
    // A wallet event: an open item asks again at once.
    void onGlobalRefresh();

private:
    void loadCachedThenFetch();
    void afterCache();
    QCoro::Task<void> loadStored();
    QCoro::Task<void> runFetch();

    Info _message;
    std::optional<Info> _current;
    bool _started = false;
    bool _fetching = false;
    WalletBubbleEnv _env;
    std::function<void()> _repaint;
    TimerHandle _delay;
    QMetaObject::Connection _refresh;
    Lifetime _life;
};

extern template class LiveWalletStatus<RedPacketInfo>;
extern template class LiveWalletStatus<TransferInfo>;
using LiveRedPacketStatus = LiveWalletStatus<RedPacketInfo>;
using LiveTransferStatus = LiveWalletStatus<TransferInfo>;

} // namespace lirune
