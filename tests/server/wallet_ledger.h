#pragma once

#include "server/json.h"

#include <QHash>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace lirune::testserver {

// The wallet side of the test backend: accounts, bill entries, red packets,
// transfers, recharge orders and the recharge and withdraw channels. Every
// amount is kept in integer cents; the endpoints turn wire yuan into cents and
// refuse amounts that are not positive with at most two decimals.

struct WalletAccount {
    qint64 id = 0;
    qint64 userId = 0;
    qint64 balanceCents = 0;
    qint64 frozenCents = 0;
    QString payPassword;   // empty: none set
    int failedAttempts = 0; // wrong pay passwords in a row
    bool locked = false;
    qint64 createdAtUs = 0;
};

struct WalletEntry {
    qint64 id = 0;
    qint64 userId = 0;
    QString type; // the wire string
    qint64 cents = 0;
    qint64 balanceAfterCents = 0;
    QString remark;
    QString relatedId;
    qint64 relatedUserId = 0;
    qint64 createdAtUs = 0;
};

struct RedPacketClaim {
    qint64 userId = 0;
    qint64 cents = 0;
    qint64 atUs = 0;
};

struct RedPacket {
    QString id;
    qint64 senderId = 0;
    QString chatUuid;
    QString type; // "normal" or "lucky"
    qint64 totalCents = 0;
    qint64 count = 1;
    QString message;
    std::vector<qint64> shares; // still to be claimed, taken from the back
    std::vector<RedPacketClaim> claims;
    qint64 createdAtUs = 0;
    qint64 expiresAtUs = 0;
    bool expired = false; // the rest went back to the sender

    qint64 remainingCents() const;
    const RedPacketClaim *claimOf(qint64 userId) const;
};

struct Transfer {
    QString id;
    qint64 senderId = 0;
    qint64 receiverId = 0;
    qint64 cents = 0;
    std::optional<QString> remark;
    QString status = QStringLiteral("pending"); // pending, accepted, rejected, expired
    qint64 createdAtUs = 0;
    qint64 expiresAtUs = 0;
};

struct RechargeOrder {
    qint64 id = 0;
    qint64 userId = 0;
    qint64 methodId = 0;
    QString methodName;
    qint64 cents = 0;
    QString proofImage;
    QString remark;
    QString status = QStringLiteral("pending"); // pending, approved, rejected
    qint64 createdAtUs = 0;
};

class WalletLedger {
public:
    static constexpr int kMaxPasswordAttempts = 5;

    qint64 redPacketExpireHours = 24;
    qint64 transferExpireHours = 24;
    // Channels as GET answers them (arrays of objects). Direct recharges are
    // allowed only while no recharge channel is configured.
    Json rechargeMethods = Json::array();
    Json withdrawMethods = Json::array();

    // The user's account, opened on first use with a zero balance.
    WalletAccount &account(qint64 userId, qint64 nowUs);
    WalletAccount *findAccount(qint64 userId);

    // Moves money and writes the bill entry; `cents` is positive, `income`
    // tells the direction.
    WalletEntry &book(WalletAccount &a, const QString &type, qint64 cents, bool income, qint64 nowUs,
                      const QString &remark = {}, const QString &relatedId = {}, qint64 relatedUserId = 0);
    // The user's entries, newest first.
    std::vector<const WalletEntry *> entriesOf(qint64 userId) const;

    RedPacket &addRedPacket(RedPacket packet);
    RedPacket *redPacket(const QString &id);
    Transfer &addTransfer(Transfer transfer);
    Transfer *transfer(const QString &id);
    RechargeOrder &addRechargeOrder(RechargeOrder order);
    std::vector<RechargeOrder> &rechargeOrders() { return _orders; }

    // Splits a sum into `count` shares of at least one cent: equal ones (the
    // odd cents on the first shares) or, for "lucky", shares of random size.
    static std::vector<qint64> split(qint64 totalCents, qint64 count, bool lucky);

    static QString newItemId(); // 20 characters

private:
    std::map<qint64, WalletAccount> _accounts;
    std::vector<WalletEntry> _entries;
    QHash<QString, RedPacket> _redPackets;
    QHash<QString, Transfer> _transfers;
    std::vector<RechargeOrder> _orders;
    qint64 _nextAccountId = 1;
    qint64 _nextEntryId = 1;
    qint64 _nextOrderId = 1;
};

} // namespace lirune::testserver
