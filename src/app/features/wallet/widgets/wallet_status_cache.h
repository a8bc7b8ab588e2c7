#pragma once

#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

namespace lirune {

// The last state the server reported for each red packet and transfer, per
// signed-in user: in memory for the run and in the preferences store across
// restarts, under "rp_status_<user>_<id>" and "tf_status_<user>_<id>" (the
// compact JSON text of the record). A claimed share belongs to the user who
// claimed it, so nothing of one account is shown to another; logout empties
// the memory maps. One process-wide instance.
class WalletStatusCache {
public:
    static WalletStatusCache &_instance();

    // Memory first, then the store (its write is not awaited).
    void cacheRedPacket(const QString &userId, const RedPacketInfo &info);
    void cacheTransfer(const QString &userId, const TransferInfo &info);

    // Memory only; a text that does not read as a record gives none.
    std::optional<RedPacketInfo> getCachedRedPacket(const QString &userId, const QString &id) const;
    std::optional<TransferInfo> getCachedTransfer(const QString &userId, const QString &id) const;
    // Memory, else the store; a record read from the store is copied into
    // memory. A stored text that does not read gives none and stays out of memory.
    QCoro::Task<std::optional<RedPacketInfo>> getCachedRedPacketAsync(QString userId, QString id);
    QCoro::Task<std::optional<TransferInfo>> getCachedTransferAsync(QString userId, QString id);

    // Logout: forgets every entry held in memory.
    void clear();

    static QString redPacketKey(const QString &userId, const QString &id);
    static QString transferKey(const QString &userId, const QString &id);

private:
    WalletStatusCache() = default;
    QHash<QString, QString> _redPackets; // preference key -> JSON text
    QHash<QString, QString> _transfers;
};

} // namespace lirune
