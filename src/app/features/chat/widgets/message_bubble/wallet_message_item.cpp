/*
 * Reads a wallet record out of a chat message and, failing that, builds one from the message's own
 * fields, so both public functions return a record for content that is plain text or malformed.
 */
#include "features/chat/widgets/message_bubble/wallet_message_item.h"

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "features/chat/providers/message_item.h"

namespace lirune {

namespace {

// The record of a message whose content is its JSON object, or nothing
// (logged under `tag`).
template <class Info>
std::optional<Info> walletRecordOfContent(const QString &content, const char *tag) {
    // Plain text is an ordinary case and is not logged; even a space before the brace counts as
    // plain text.
    if (!content.startsWith(QLatin1Char('{'))) return std::nullopt;
    try {
        const auto json = parseJson(content);
        // Thrown rather than returned, so that bad syntax, a non-object and a failing fromJson
        // share the one log line and the one empty result below.
        if (!json) throw JsonReadError("not valid JSON");
        if (!json->is_object()) throw JsonReadError("not a JSON object");
        return Info::fromJson(*json);
    } catch (const std::exception &e) {
        LOG_LINE(tag, QStringLiteral("Parse error: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace

RedPacketInfo redPacketOfMessage(const MessageItem &m) {
    if (auto info = walletRecordOfContent<RedPacketInfo>(m.content, "RedPacket")) return *info;
    RedPacketInfo info;
    info.id = m.id;
    info.senderId = m.senderId;
    info.message = QString::fromUtf8(RedPacketInfo::kDefaultMessage);
    info.totalCount = 1;
    info.remainingCount = 0;
    info.status = RedPacketStatus::active;
    info.createdAt = WalletTime{m.createdAt, false};
    return info;
}

TransferInfo transferOfMessage(const MessageItem &m) {
    if (auto info = walletRecordOfContent<TransferInfo>(m.content, "Transfer")) return *info;
    // Fields not set here, such as the amount, keep the defaults of TransferInfo.
    TransferInfo info;
    info.id = m.id;
    info.senderId = m.senderId;
    info.status = TransferStatus::pending;
    info.createdAt = WalletTime{m.createdAt, false};
    return info;
}

} // namespace lirune
