#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"

#include <QString>
#include <optional>

namespace lirune {

// One manual recharge channel (GET /wallet/recharge-methods).
struct RechargeMethod {
    qint64 id = 0;
    QString name;
    QString type = QStringLiteral("manual");
    std::optional<QString> qrcodeUrl;
    std::optional<QString> accountInfo; // a JSON object written as text
    Money minAmount;
    Money maxAmount = Money::fromCents(5000000);
    std::optional<QString> remark;

    static RechargeMethod fromJson(const Json &json);
};

// One withdraw channel (GET /wallet/withdraw/methods). `fee` is a percentage.
struct WithdrawMethod {
    qint64 id = 0;
    QString name;
    std::optional<QString> icon;
    QString fields = QStringLiteral("[]"); // form-field definitions: a JSON array written as text
    Money minAmount;
    Money maxAmount = Money::fromCents(5000000);
    double fee = 0;
    qint64 status = 1;

    static WithdrawMethod fromJson(const Json &json);
};

} // namespace lirune
