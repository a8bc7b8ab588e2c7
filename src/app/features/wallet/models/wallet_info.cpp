/*
 * Reads the account and the wallet settings from JSON. Settings values may arrive as strings or as
 * bare numbers, so the hours and the review switch are first brought to one text form and then
 * interpreted.
 */
#include "features/wallet/models/wallet_info.h"

#include "core/json/json_reader.h"
#include "features/wallet/models/wallet_time.h"

namespace lirune {

WalletInfo WalletInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    WalletInfo w;
    w.id = r.integer("id");
    w.balance = wallet_json::money(r, "balance");
    w.hasPayPassword = r.boolean("has_pay_password");
    w.isLocked = r.boolean("is_locked");
    (void)wallet_json::moneyOrNull(r, "frozen_balance");
    (void)wallet_json::timeOrNull(r, "created_at");
    return w;
}

namespace {

// The text form of a value: a string as it stands, a number in decimal.
QString walletSettingTextForm(const Json &v) {
    if (v.is_string()) return fromStd(v.get_ref<const std::string &>());
    return fromStd(v.dump());
}

// Both 48 and "48" give 48, and a missing key gives 24. A value such as 1.5 has the text "1.5",
// which is no whole number, so the read fails. The range is not checked: zero and negative hours
// pass through.
qint64 walletSettingHours(const JsonReader &r, const char *key) {
    const Json *v = r.get(key);
    if (!v) return 24;
    bool ok = false;
    const qint64 hours = walletSettingTextForm(*v).toLongLong(&ok);
    if (!ok) JsonReader::fail(key, "whole number of hours");
    return hours;
}

} // namespace

WalletSettings WalletSettings::fromJson(const Json &json) {
    const JsonReader r(json);
    WalletSettings s;
    s.walletNotice = r.text("wallet_notice");
    s.rechargeNotice = r.text("recharge_notice");
    (void)r.textOrNull("wallet_currency");
    (void)r.textOrNull("wallet_currency_name");
    (void)r.textOrNull("withdraw_notice");
    s.redPacketExpireHours = walletSettingHours(r, "red_packet_expire_hours");
    s.transferExpireHours = walletSettingHours(r, "transfer_expire_hours");
    // The number 1 and the string "1" both switch it on; other values give false, and a missing
    // key keeps the struct's default.
    if (const Json *v = r.get("recharge_review")) s.rechargeReview = walletSettingTextForm(*v) == QLatin1String("1");
    return s;
}

} // namespace lirune
