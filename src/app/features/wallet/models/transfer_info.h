#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/wallet_time.h"

#include <QString>
#include <optional>

namespace lirune {

enum class TransferStatus { pending, accepted, rejected, expired };

const char *transferStatusWire(TransferStatus s);

// One transfer as the wallet endpoints answer it and as a transfer chat
// message carries it. The amount in cents.
struct TransferInfo {
    QString id;
    QString senderId;
    QString senderName;
    std::optional<QString> senderAvatar;
    QString receiverId;
    QString receiverName;
    std::optional<QString> receiverAvatar;
    Money amount;
    std::optional<QString> remark;
    TransferStatus status = TransferStatus::pending;
    std::optional<WalletTime> expiredAt;
    WalletTime createdAt;

    // Throws JsonReadError on a value of the wrong kind.
    static TransferInfo fromJson(const Json &json);
    // All twelve keys in the record's order, absent values as null.
    Json toJson() const;

    bool operator==(const TransferInfo &) const = default;
};

} // namespace lirune
