/*
 * Converts a red packet between its JSON record and the struct, in both directions. Reading turns
 * yuan into whole cents and the type and status words into enums; writing reverses each step under
 * the same keys. An unknown word falls back to a default instead of failing, so a status of
 * "frozen" is read as active and written back as "active".
 */
#include "features/wallet/models/red_packet_info.h"

#include "core/json/json_reader.h"

namespace lirune {

const char *const RedPacketInfo::kDefaultMessage = "恭喜发财，大吉大利";

RedPacketType RedPacketTypeExtension::fromString(const QString &text) {
    return text == QLatin1String("lucky") ? RedPacketType::lucky : RedPacketType::normal;
}

const char *redPacketTypeWire(RedPacketType t) { return t == RedPacketType::lucky ? "lucky" : "normal"; }

// The active case leaves the switch, so a value outside the enumerators also ends as "active".
// With no default label, compilers can warn when a new status has no case.
const char *redPacketStatusWire(RedPacketStatus s) {
    switch (s) {
    case RedPacketStatus::finished: return "finished";
    case RedPacketStatus::expired: return "expired";
    case RedPacketStatus::active: break;
    }
    return "active";
}

namespace {
RedPacketStatus redPacketStatusOf(const QString &text) {
    if (text == QLatin1String("finished")) return RedPacketStatus::finished;
    if (text == QLatin1String("expired")) return RedPacketStatus::expired;
    return RedPacketStatus::active;
}
} // namespace

RedPacketInfo RedPacketInfo::fromJson(const Json &json) {
    const JsonReader r(json);
    RedPacketInfo p;
    p.id = r.text("id");
    p.senderId = r.text("sender_id");
    p.senderName = r.text("sender_name");
    p.senderAvatar = r.textOrNull("sender_avatar");
    p.chatId = r.text("chat_id");
    p.type = RedPacketTypeExtension::fromString(r.text("type"));
    // 12.34 yuan on the wire becomes 1234 cents here; an absent amount becomes zero.
    p.totalAmount = wallet_json::money(r, "total_amount");
    p.totalCount = r.integer("total_count", 1);
    p.remainingAmount = wallet_json::money(r, "remaining_amount");
    p.remainingCount = r.integer("remaining_count", 0);
    p.message = r.text("message", QString::fromUtf8(kDefaultMessage));
    p.status = redPacketStatusOf(r.text("status"));
    p.isClaimed = r.boolean("is_claimed", false);
    // Kept optional so that no claimed amount stays distinct from a claim of zero; toJson writes
    // the empty case as null.
    p.claimedAmount = wallet_json::moneyOrNull(r, "claimed_amount");
    p.expiredAt = wallet_json::timeOrNull(r, "expired_at");
    // Without a creation time the moment of reading stands in, so two reads of the same record can
    // compare unequal.
    p.createdAt = wallet_json::timeOrNull(r, "created_at").value_or(WalletTime::localNow());
    return p;
}

Json RedPacketInfo::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["sender_id"] = toStd(senderId);
    j["sender_name"] = toStd(senderName);
    j["sender_avatar"] = jsonOrNull(senderAvatar);
    j["chat_id"] = toStd(chatId);
    j["type"] = redPacketTypeWire(type);
    j["total_amount"] = totalAmount.toYuan();
    j["total_count"] = totalCount;
    j["remaining_amount"] = remainingAmount.toYuan();
    j["remaining_count"] = remainingCount;
    j["message"] = toStd(message);
    j["status"] = redPacketStatusWire(status);
    j["is_claimed"] = isClaimed;
    // Both arms are wrapped in Json because a double and nullptr have no common type for the
    // conditional.
    j["claimed_amount"] = claimedAmount ? Json(claimedAmount->toYuan()) : Json(nullptr);
    j["expired_at"] = wallet_json::timeJson(expiredAt);
    j["created_at"] = toStd(createdAt.toIso());
    return j;
}

} // namespace lirune
