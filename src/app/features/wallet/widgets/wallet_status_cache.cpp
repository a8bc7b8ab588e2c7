/*
 * Keeps the JSON text of wallet records in two hash maps backed by the preferences store, and
 * decodes that text again on every read. A write goes to the map and the store under the same key.
 * The plain getters stop at the map, while the Async pair goes on to the store and fills the map
 * from a good read. Clearing at the end of a session touches the maps only, so the stored texts
 * outlive a logout and the same user can load them again.
 */
#include "features/wallet/widgets/wallet_status_cache.h"

#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

namespace lirune {

namespace {

// Text that is not JSON, JSON that is not an object, and an object that fromJson rejects with
// JsonReadError all give nullopt. Another exception type would pass through to the caller.
template <class Info>
std::optional<Info> decodeWalletStatus(const QString &text) {
    const auto json = parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    try {
        return Info::fromJson(*json);
    } catch (const JsonReadError &) {
        return std::nullopt;
    }
}

template <class Info>
std::optional<Info> lookUpWalletStatus(const QHash<QString, QString> &map, const QString &key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return std::nullopt;
    return decodeWalletStatus<Info>(*it);
}

// An entry in the map that does not decode counts as a miss, so the store is still tried, and a
// good text from there replaces the bad entry.
template <class Info>
std::optional<Info> loadWalletStatus(QHash<QString, QString> &map, const QString &key) {
    if (auto hit = lookUpWalletStatus<Info>(map, key)) return hit;
    const auto stored = Preferences::instance().getString(key);
    if (!stored) return std::nullopt;
    auto info = decodeWalletStatus<Info>(*stored);
    if (info) map.insert(key, *stored);
    return info;
}

void storeWalletStatus(QHash<QString, QString> &map, const QString &key, const QString &text) {
    map.insert(key, text);
    Preferences::instance().setString(key, text);
}

} // namespace

WalletStatusCache &WalletStatusCache::_instance() {
    static WalletStatusCache *instance = new WalletStatusCache(); // lives with the process
    return *instance;
}

// Claimed shares and amounts seen by one account stay with it.
const session::EndOfSession walletStatusesEnd{session::EndStep::walletStatuses,
                                              [](AppContainer &) { WalletStatusCache::_instance().clear(); }};

// The result is both the map key and the preference key, so changing its format would leave texts
// that are already stored out of reach.
QString WalletStatusCache::redPacketKey(const QString &userId, const QString &id) {
    return QStringLiteral("rp_status_") + userId + QLatin1Char('_') + id;
}

QString WalletStatusCache::transferKey(const QString &userId, const QString &id) {
    return QStringLiteral("tf_status_") + userId + QLatin1Char('_') + id;
}

void WalletStatusCache::cacheRedPacket(const QString &userId, const RedPacketInfo &info) {
    storeWalletStatus(_redPackets, redPacketKey(userId, info.id), toJsonText(info.toJson()));
}

void WalletStatusCache::cacheTransfer(const QString &userId, const TransferInfo &info) {
    storeWalletStatus(_transfers, transferKey(userId, info.id), toJsonText(info.toJson()));
}

std::optional<RedPacketInfo> WalletStatusCache::getCachedRedPacket(const QString &userId, const QString &id) const {
    return lookUpWalletStatus<RedPacketInfo>(_redPackets, redPacketKey(userId, id));
}

std::optional<TransferInfo> WalletStatusCache::getCachedTransfer(const QString &userId, const QString &id) const {
    return lookUpWalletStatus<TransferInfo>(_transfers, transferKey(userId, id));
}

// The ids come by value because a coroutine must own its arguments if it is ever to suspend;
// references could dangle by then.
QCoro::Task<std::optional<RedPacketInfo>> WalletStatusCache::getCachedRedPacketAsync(QString userId, QString id) {
    co_return loadWalletStatus<RedPacketInfo>(_redPackets, redPacketKey(userId, id));
}

QCoro::Task<std::optional<TransferInfo>> WalletStatusCache::getCachedTransferAsync(QString userId, QString id) {
    co_return loadWalletStatus<TransferInfo>(_transfers, transferKey(userId, id));
}

void WalletStatusCache::clear() {
    _redPackets.clear();
    _transfers.clear();
}

} // namespace lirune
