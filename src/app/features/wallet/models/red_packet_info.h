#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/wallet_time.h"

#include <QString>
#include <optional>

namespace lirune {

enum class RedPacketType { normal, lucky };
enum class RedPacketStatus { active, finished, expired };

namespace RedPacketTypeExtension {
// "lucky" gives lucky (exactly, case included); anything else normal.
RedPacketType fromString(const QString &text);
} // namespace RedPacketTypeExtension

const char *redPacketTypeWire(RedPacketType t);
const char *redPacketStatusWire(RedPacketStatus s);

// One red packet as the wallet endpoints answer it and as a red-packet chat
// message carries it. Amounts in cents; `isClaimed` and `claimedAmount` are
// the requesting user's share.
struct RedPacketInfo {
    QString id;
    QString senderId;
    QString senderName;
    std::optional<QString> senderAvatar;
    QString chatId;
    RedPacketType type = RedPacketType::normal;
    Money totalAmount;
    qint64 totalCount = 1;
    Money remainingAmount;
    qint64 remainingCount = 0;
    QString message;
    RedPacketStatus status = RedPacketStatus::active;
    bool isClaimed = false;
    std::optional<Money> claimedAmount;
    std::optional<WalletTime> expiredAt;
    WalletTime createdAt;

    static const char *const kDefaultMessage; // "恭喜发财，大吉大利"

    // Throws JsonReadError on a value of the wrong kind (a number in an id,
    // a fraction in a count, a time that does not parse).
    static RedPacketInfo fromJson(const Json &json);
    // All sixteen keys in the record's order, absent values as null.
    Json toJson() const;

    bool operator==(const RedPacketInfo &) const = default;
};

} // namespace lirune
