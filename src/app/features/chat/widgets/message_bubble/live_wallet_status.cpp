/*
 * Keeps one wallet card's state current by trying the memory cache, then the stored cache, then
 * the server, and calls the repaint callback when the shown state is replaced. The template holds
 * the flow, and small overloads per item type pick the matching cache and service calls. Waiting
 * coroutines take a guard from the lifetime member and check it before they touch the object
 * again, because the row can vanish while they are suspended.
 */
#include "features/chat/widgets/message_bubble/live_wallet_status.h"

#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/services/api/auth_service.h"
#include "features/wallet/services/wallet_service.h"
#include "features/wallet/widgets/wallet_bubble_refresh_notifier.h"
#include "features/wallet/widgets/wallet_fetch_delay.h"
#include "features/wallet/widgets/wallet_status_cache.h"

namespace lirune {

namespace {

// Being open is what keeps automatic requests going. Every status other than these two counts as
// final, so a new status that can still change must be added here.
bool liveWalletOpen(const RedPacketInfo &i) { return i.status == RedPacketStatus::active; }
bool liveWalletOpen(const TransferInfo &i) { return i.status == TransferStatus::pending; }

// The unnamed pointer only selects the overload, since a return type cannot. Callers pass a typed
// null pointer and it is never dereferenced.
std::optional<RedPacketInfo> liveWalletCached(const QString &user, const QString &id, const RedPacketInfo *) {
    return WalletStatusCache::_instance().getCachedRedPacket(user, id);
}
std::optional<TransferInfo> liveWalletCached(const QString &user, const QString &id, const TransferInfo *) {
    return WalletStatusCache::_instance().getCachedTransfer(user, id);
}
QCoro::Task<std::optional<RedPacketInfo>> liveWalletStored(const QString &user, const QString &id,
                                                           const RedPacketInfo *) {
    return WalletStatusCache::_instance().getCachedRedPacketAsync(user, id);
}
QCoro::Task<std::optional<TransferInfo>> liveWalletStored(const QString &user, const QString &id,
                                                          const TransferInfo *) {
    return WalletStatusCache::_instance().getCachedTransferAsync(user, id);
}
void liveWalletRemember(const QString &user, const RedPacketInfo &i) {
    WalletStatusCache::_instance().cacheRedPacket(user, i);
}
void liveWalletRemember(const QString &user, const TransferInfo &i) {
    WalletStatusCache::_instance().cacheTransfer(user, i);
}
QCoro::Task<ApiResponse<RedPacketInfo>> liveWalletAsk(WalletService &s, const QString &id, const RedPacketInfo *) {
    return s.getRedPacket(id);
}
QCoro::Task<ApiResponse<TransferInfo>> liveWalletAsk(WalletService &s, const QString &id, const TransferInfo *) {
    return s.getTransfer(id);
}

} // namespace

WalletBubbleEnv currentWalletBubbleEnv() {
    WalletBubbleEnv env;
    AppContainer *c = AppContainer::current();
    if (!c) return env;
    try {
        const auto user = c->read(authServiceProvider)->state().user;
        if (!user) return env;
        env.userId = user->uuid;
        env.service = c->read(walletServiceProvider);
    } catch (const std::exception &) {
        // A fresh value rather than env, because userId may already be filled in when reading the
        // service throws.
        return {}; // no readable sign-in: nothing is fetched
    }
    return env;
}

// The lifetime ends first, so a coroutine resumed later sees a dead guard. The timer and the
// signal connection both hold lambdas that capture this and have to go as well.
template <class Info>
LiveWalletStatus<Info>::~LiveWalletStatus() {
    _life.end();
    _delay.cancel();
    QObject::disconnect(_refresh);
}

template <class Info>
void LiveWalletStatus<Info>::start(const Info &fromMessage, WalletBubbleEnv env, std::function<void()> repaint) {
    if (_started) return;
    _started = true;
    _message = fromMessage;
    _env = std::move(env);
    _repaint = std::move(repaint);
    loadCachedThenFetch();
    _refresh = QObject::connect(&WalletBubbleRefreshNotifier::_instance(),
                                &WalletBubbleRefreshNotifier::refreshRequested, [this] { onGlobalRefresh(); });
}

template <class Info>
void LiveWalletStatus<Info>::loadCachedThenFetch() {
    if (auto hit = liveWalletCached(_env.userId, _message.id, static_cast<const Info *>(nullptr))) {
        _current = std::move(*hit);
        if (_repaint) _repaint();
        // A final state from the cache needs no request, so neither the store nor the server is
        // asked.
        if (!liveWalletOpen(*_current)) return;
        afterCache();
        return;
    }
    loadStored();
}

template <class Info>
QCoro::Task<void> LiveWalletStatus<Info>::loadStored() {
    const auto alive = _life.guard();
    auto lookup = liveWalletStored(_env.userId, _message.id, static_cast<const Info *>(nullptr));
    std::optional<Info> stored = co_await lookup;
    if (!alive) co_return;
    // A wallet event may have fetched a newer state while the store was being read. The stored one
    // must not overwrite it.
    if (stored && !_current) {
        _current = std::move(*stored);
        if (_repaint) _repaint();
        if (!liveWalletOpen(*_current)) co_return;
    }
    afterCache();
}

template <class Info>
void LiveWalletStatus<Info>::afterCache() {
    // Checks the shown state, which is the message's own record when both caches missed, so a
    // message that already arrived final schedules nothing.
    if (!liveWalletOpen(shown())) return;
    _delay = scheduler().singleShot(walletFetchDelayMs(_message.id), [this] { fetchStatus(); });
}

template <class Info>
void LiveWalletStatus<Info>::fetchStatus() {
    if (_fetching || !_env.service) return;
    // Set before the coroutine starts, so a second call is turned away from the first moment.
    _fetching = true;
    runFetch();
}

template <class Info>
void LiveWalletStatus<Info>::onGlobalRefresh() {
    if (liveWalletOpen(shown())) fetchStatus();
}

template <class Info>
QCoro::Task<void> LiveWalletStatus<Info>::runFetch() {
    const auto alive = _life.guard();
    // Service, user and id are copied into the coroutine, as the object may be destroyed during
    // the wait. The shared pointer also keeps the service alive until the answer arrives.
    const std::shared_ptr<WalletService> service = _env.service;
    const QString user = _env.userId;
    const QString id = _message.id;
    std::optional<ApiResponse<Info>> answer;
    try {
        auto ask = liveWalletAsk(*service, id, static_cast<const Info *>(nullptr));
        answer = co_await ask;
    } catch (const std::exception &) {
        answer.reset(); // a failure changes nothing
    }
    if (!alive) co_return; // the row is gone: the answer is dropped uncached
    _fetching = false;
    // Only code 0 with data counts as an answer. Anything else leaves the state as it is, and the
    // cleared flag lets a later request try again.
    if (!answer || answer->code != 0 || !answer->data) co_return;
    // Remembered before the comparison, so the cache is written even when nothing has to be
    // redrawn.
    liveWalletRemember(user, *answer->data);
    if (toJsonText(shown().toJson()) == toJsonText(answer->data->toJson())) co_return; // nothing to redraw
    _current = std::move(*answer->data);
    if (_repaint) _repaint();
}

// The template bodies are in this source file, so each item type needs its instantiation here,
// along with its own set of the overloads above.
template class LiveWalletStatus<RedPacketInfo>;
template class LiveWalletStatus<TransferInfo>;

} // namespace lirune
