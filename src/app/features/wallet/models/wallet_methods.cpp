/*
 * Reads the recharge and withdraw channels from JSON, filling gaps with the defaults their structs
 * declare.
 */
#include "features/wallet/models/wallet_methods.h"

#include "core/json/json_reader.h"

namespace lirune {

RechargeMethod RechargeMethod::fromJson(const Json &json) {
    const JsonReader r(json);
    RechargeMethod m;
    m.id = r.integer("id");
    m.name = r.text("name");
    m.type = r.text("type", QStringLiteral("manual"));
    m.qrcodeUrl = r.textOrNull("qrcode_url");
    m.accountInfo = r.textOrNull("account_info");
    m.minAmount = wallet_json::money(r, "min_amount");
    // The fallback is in cents, so 5000000 means 50,000 yuan, while the wire value is in yuan.
    m.maxAmount = wallet_json::money(r, "max_amount", Money::fromCents(5000000));
    m.remark = r.textOrNull("remark");
    (void)r.textOrNull("icon");
    (void)r.integerOrNull("status");
    return m;
}

WithdrawMethod WithdrawMethod::fromJson(const Json &json) {
    const JsonReader r(json);
    WithdrawMethod m;
    m.id = r.integer("id");
    m.name = r.text("name");
    m.icon = r.textOrNull("icon");
    // Stays unparsed text; the fallback is an empty JSON array, so it still parses as a list
    // without fields.
    m.fields = r.text("fields", QStringLiteral("[]"));
    m.minAmount = wallet_json::money(r, "min_amount");
    m.maxAmount = wallet_json::money(r, "max_amount", Money::fromCents(5000000));
    // A percentage, so it is read as a plain number and not converted to cents.
    m.fee = r.number("fee", 0);
    m.status = r.integer("status", 1);
    (void)r.integerOrNull("sort");
    return m;
}

} // namespace lirune
