#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/wallet_time.h"

#include <QString>
#include <optional>

namespace lirune {

enum class TransactionType {
    recharge, withdraw, transferOut, transferIn, redPacketSend, redPacketReceive, refund, adminRecharge,
    adminDeduct, rechargeRejected,
};

namespace TransactionTypeExtension {
// The wire string's type; any other text (also the empty one) is recharge.
TransactionType fromString(const QString &text);
const char *wire(TransactionType t);
} // namespace TransactionTypeExtension

// One bill entry. The amount in cents.
struct Transaction {
    qint64 id = 0;
    TransactionType type = TransactionType::recharge;
    Money amount;
    std::optional<QString> remark;
    WalletTime createdAt;

    // Money that came in (recharge, transfer in, red packet received, refund,
    // administrator recharge).
    bool isIncome() const;

    // Throws JsonReadError on a value of the wrong kind ("balance_after",
    // "related_id" and "related_user" are checked, not kept).
    static Transaction fromJson(const Json &json);
};

} // namespace lirune
