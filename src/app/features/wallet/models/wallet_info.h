#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"

#include <QString>

namespace lirune {

// The signed-in user's account (GET /wallet).
struct WalletInfo {
    qint64 id = 0;
    Money balance;
    bool hasPayPassword = false;
    bool isLocked = false;

    // Throws JsonReadError on a value of the wrong kind ("frozen_balance" and
    // "created_at" are checked, not kept).
    static WalletInfo fromJson(const Json &json);
    bool operator==(const WalletInfo &) const = default;
};

// The server's wallet texts (GET /wallet/settings).
struct WalletSettings {
    QString walletNotice;
    QString rechargeNotice;
    qint64 redPacketExpireHours = 24;
    qint64 transferExpireHours = 24;
    bool rechargeReview = false;

    static WalletSettings fromJson(const Json &json);
};

} // namespace lirune
