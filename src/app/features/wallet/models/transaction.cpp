/*
 * Maps transaction types to their wire words and reads one bill entry from JSON. A single table
 * serves both directions of the mapping, and the type it yields later decides whether the entry
 * counts as income. Entries are read but not written back here.
 */
#include "features/wallet/models/transaction.h"

#include "core/json/json_reader.h"

#include <iterator>

namespace lirune {

namespace {
struct TransactionTypeName {
    TransactionType type;
    const char *wire;
};
// A new type needs a row here: without one its word is read as recharge and the type is written as
// "recharge".
constexpr TransactionTypeName kTransactionTypeNames[] = {
    {TransactionType::recharge, "recharge"},
    {TransactionType::withdraw, "withdraw"},
    {TransactionType::transferOut, "transfer_out"},
    {TransactionType::transferIn, "transfer_in"},
    {TransactionType::redPacketSend, "red_packet_send"},
    {TransactionType::redPacketReceive, "red_packet_receive"},
    {TransactionType::refund, "refund"},
    {TransactionType::adminRecharge, "admin_recharge"},
    {TransactionType::adminDeduct, "admin_deduct"},
    {TransactionType::rechargeRejected, "recharge_rejected"},
};
} // namespace

TransactionType TransactionTypeExtension::fromString(const QString &text) {
    for (const auto &n : kTransactionTypeNames)
        if (text == QLatin1String(n.wire)) return n.type;
    return TransactionType::recharge;
}

const char *TransactionTypeExtension::wire(TransactionType t) {
    for (const auto &n : kTransactionTypeNames)
        if (n.type == t) return n.wire;
    return "recharge";
}

// Types not listed, including a rejected recharge and a new enumerator, count as not income. Since
// fromString turns unknown words into recharge, an entry with such a word counts as income.
bool Transaction::isIncome() const {
    switch (type) {
    case TransactionType::recharge:
    case TransactionType::transferIn:
    case TransactionType::redPacketReceive:
    case TransactionType::refund:
    case TransactionType::adminRecharge: return true;
    default: return false;
    }
}

Transaction Transaction::fromJson(const Json &json) {
    const JsonReader r(json);
    Transaction t;
    t.id = r.integer("id");
    t.type = TransactionTypeExtension::fromString(r.text("type"));
    t.amount = wallet_json::money(r, "amount");
    t.remark = r.textOrNull("remark");
    t.createdAt = wallet_json::timeOrNull(r, "created_at").value_or(WalletTime::localNow());
    (void)wallet_json::moneyOrNull(r, "balance_after");
    (void)r.textOrNull("related_id");
    // These reads run for their type checks: a number as nickname throws and rejects the whole
    // entry. The user's id is text, unlike the entry's integer id.
    if (const Json *user = r.object("related_user")) {
        const JsonReader u(*user);
        (void)u.textOrNull("id");
        (void)u.textOrNull("nickname");
        (void)u.textOrNull("avatar");
    }
    return t;
}

} // namespace lirune
