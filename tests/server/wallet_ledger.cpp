/*
 * Keeps wallet money in memory, in whole cents: accounts by user, a running list of booked
 * entries, red packets and transfers by id, and recharge orders. Storing a packet, transfer or
 * order moves no money; here a balance changes only through book(), which needs an account from
 * account() or findAccount(). split() works out the shares of a red packet.
 */
#include "server/wallet_ledger.h"

#include "server/domain.h"

#include <QRandomGenerator>
#include <algorithm>

namespace lirune::testserver {

qint64 RedPacket::remainingCents() const {
    qint64 sum = 0;
    for (qint64 s : shares) sum += s;
    return sum;
}

const RedPacketClaim *RedPacket::claimOf(qint64 userId) const {
    for (const auto &c : claims)
        if (c.userId == userId) return &c;
    return nullptr;
}

// Opens the account on first use with a zero-cost lookup afterwards; nowUs matters only for that
// first call. findAccount() gives null instead of creating one.
WalletAccount &WalletLedger::account(qint64 userId, qint64 nowUs) {
    auto it = _accounts.find(userId);
    if (it != _accounts.end()) return it->second;
    WalletAccount a;
    a.id = _nextAccountId++;
    a.userId = userId;
    a.createdAtUs = nowUs;
    return _accounts.emplace(userId, a).first->second;
}

WalletAccount *WalletLedger::findAccount(qint64 userId) {
    auto it = _accounts.find(userId);
    return it == _accounts.end() ? nullptr : &it->second;
}

WalletEntry &WalletLedger::book(WalletAccount &a, const QString &type, qint64 cents, bool income, qint64 nowUs,
                                const QString &remark, const QString &relatedId, qint64 relatedUserId) {
    // The balance moves first so that the entry records the result: 500 cents less an expense of
    // 200 stores cents 200, unsigned, and balanceAfterCents 300.
    a.balanceCents += income ? cents : -cents;
    WalletEntry e;
    e.id = _nextEntryId++;
    e.userId = a.userId;
    e.type = type;
    e.cents = cents;
    e.balanceAfterCents = a.balanceCents;
    e.remark = remark;
    e.relatedId = relatedId;
    e.relatedUserId = relatedUserId;
    e.createdAtUs = nowUs;
    _entries.push_back(e);
    return _entries.back();
}

// Newest first, by walking the entries backwards. The pointers refer to the ledger's own entries,
// not copies.
std::vector<const WalletEntry *> WalletLedger::entriesOf(qint64 userId) const {
    std::vector<const WalletEntry *> out;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        if (it->userId == userId) out.push_back(&*it);
    return out;
}

RedPacket &WalletLedger::addRedPacket(RedPacket packet) {
    // Copied first, as the packet that holds the id is moved in the same call. An id already
    // present has its packet replaced.
    const QString id = packet.id;
    return *_redPackets.insert(id, std::move(packet));
}

RedPacket *WalletLedger::redPacket(const QString &id) {
    auto it = _redPackets.find(id);
    return it == _redPackets.end() ? nullptr : &*it;
}

Transfer &WalletLedger::addTransfer(Transfer transfer) {
    const QString id = transfer.id;
    return *_transfers.insert(id, std::move(transfer));
}

Transfer *WalletLedger::transfer(const QString &id) {
    auto it = _transfers.find(id);
    return it == _transfers.end() ? nullptr : &*it;
}

RechargeOrder &WalletLedger::addRechargeOrder(RechargeOrder order) {
    // Overwrites whatever id the caller set.
    order.id = _nextOrderId++;
    _orders.push_back(std::move(order));
    return _orders.back();
}

// Needs a count of at least 1, and at least one cent per share. The shares add up to totalCents.
std::vector<qint64> WalletLedger::split(qint64 totalCents, qint64 count, bool lucky) {
    std::vector<qint64> shares;
    shares.reserve(size_t(count));
    if (!lucky) {
        const qint64 base = totalCents / count;
        const qint64 odd = totalCents % count;
        // The first shares take the odd cents: 100 over 3 gives 34, 33, 33.
        for (qint64 i = 0; i < count; ++i) shares.push_back(base + (i < odd ? 1 : 0));
    } else {
        // Each share at most twice the average of what is left, at least one cent.
        qint64 left = totalCents;
        for (qint64 i = count; i > 1; --i) {
            // Holds back one cent for each later share: with 100 left for 3, most is min(98, 66) =
            // 66.
            const qint64 most = std::max<qint64>(1, std::min(left - (i - 1), 2 * left / i));
            const qint64 share = 1 + qint64(QRandomGenerator::global()->bounded(quint64(most)));
            shares.push_back(std::min(share, left - (i - 1)));
            left -= shares.back();
        }
        shares.push_back(left);
    }
    std::reverse(shares.begin(), shares.end()); // claims take from the back
    return shares;
}

QString WalletLedger::newItemId() { return Store::randomHex(10); }

} // namespace lirune::testserver
