/*
 * Converts a transfer between its JSON record and the struct, so that a record read here can be
 * written again under the same keys. Amounts are yuan on the wire and cents in memory, and the
 * status passes through a pair of mappings that must stay in step. Optional fields keep their
 * absence through both directions.
 */
#include "features/wallet/models/transfer_info.h"

#include "core/json/json_reader.h"

namespace lirune {

const char *transferStatusWire(TransferStatus s) {
    switch (s) {
    case TransferStatus::accepted: return "accepted";
    case TransferStatus::rejected: return "rejected";
    case TransferStatus::expired: return "expired";
    case TransferStatus::pending: break;
    }
    return "pending";
}

namespace {
// A word not matched here, the empty one included, is pending. A new status must be added both
// here and in transferStatusWire, or it comes back from a round trip as pending.
TransferStatus transferStatusOf(const QString &text) {
    if (text == QLatin1String("accepted")) return TransferStatus::accepted;
    if (text == QLatin1String("rejected")) return TransferStatus::rejected;
    if (text == QLatin1String("expired")) return TransferStatus::expired;
    return TransferStatus::pending;
}
} // namespace

TransferInfo TransferInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    TransferInfo t;
    t.id = r.text("id");
    t.senderId = r.text("sender_id");
    t.senderName = r.text("sender_name");
    t.senderAvatar = r.textOrNull("sender_avatar");
    t.receiverId = r.text("receiver_id");
    t.receiverName = r.text("receiver_name");
    t.receiverAvatar = r.textOrNull("receiver_avatar");
    t.amount = wallet_json::money(r, "amount");
    t.remark = r.textOrNull("remark");
    t.status = transferStatusOf(r.text("status"));
    // A missing expiry stays empty, while a missing creation time below takes the current local
    // time, as that field is not optional.
    t.expiredAt = wallet_json::timeOrNull(r, "expired_at");
    t.createdAt = wallet_json::timeOrNull(r, "created_at").value_or(WalletTime::localNow());
    return t;
}

Json TransferInfo::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["sender_id"] = toStd(senderId);
    j["sender_name"] = toStd(senderName);
    j["sender_avatar"] = jsonOrNull(senderAvatar);
    j["receiver_id"] = toStd(receiverId);
    j["receiver_name"] = toStd(receiverName);
    j["receiver_avatar"] = jsonOrNull(receiverAvatar);
    // 1050 cents go out as the number 10.5, which fromJson turns back into 1050.
    j["amount"] = amount.toYuan();
    j["remark"] = jsonOrNull(remark);
    j["status"] = transferStatusWire(status);
    j["expired_at"] = wallet_json::timeJson(expiredAt);
    j["created_at"] = toStd(createdAt.toIso());
    return j;
}

} // namespace lirune
