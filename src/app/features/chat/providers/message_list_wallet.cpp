// Wallet items of MessageListNotifier: the user's own red packets and
// transfers, added after the wallet request was made.
#include "core/json/json.h"
#include "features/chat/providers/message_list_notifier.h"

namespace lirune {

// Builds an id from the wallet data, so the same red packet or transfer gets the same id each
// time. With prefix "rp:", {"id": 12} gives "rp:12"; with "tf:", {"id": null, "transfer_id": "ab"}
// gives "tf:ab".
std::optional<QString> MessageListNotifier::_walletMessageKey(const QString &walletJson, const QString &prefix) {
    if (walletJson.isEmpty() || !walletJson.startsWith(QLatin1Char('{'))) return std::nullopt;
    const auto doc = parseJson(walletJson);
    if (!doc || !doc->is_object()) return std::nullopt;
    // The order is the priority: the first key with a non-null value decides. If its text is empty
    // the search ends without a key, even when a later one has a value.
    for (const char *key : {"id", "red_packet_id", "transfer_id"}) {
        auto it = doc->find(key);
        if (it == doc->end() || it->is_null()) continue;
        const QString text = it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
        if (text.isEmpty()) return std::nullopt;
        return prefix + text;
    }
    return std::nullopt;
}

namespace {

// The item is complete from the start: status sent and read, as the wallet request was made
// before. The id also serves as clientMsgId, so a lookup by either one finds it.
MessageItem walletItem(const QString &id, const QString &chatId, const QString &senderId, const QString &senderName,
                       const std::optional<QString> &senderAvatar, MessageItemType type, const QString &json) {
    MessageItem item;
    item.id = id;
    item.clientMsgId = id;
    item.chatId = chatId;
    item.senderId = senderId;
    item.senderName = senderName;
    item.senderAvatar = senderAvatar;
    item.type = type;
    item.content = json;
    item.isMine = true;
    item.status = MessageStatus::sent;
    item.isRead = true;
    item.createdAt = scheduler().now();
    return item;
}

} // namespace

void MessageListNotifier::addRedPacketMessage(QString walletJson, std::optional<QString> senderAvatar,
                                              QString senderName) {
    // Without a usable key the id is made from the clock in milliseconds, which is then not
    // repeatable: adding the same data later gives another id.
    const QString id = _walletMessageKey(walletJson, QStringLiteral("rp:"))
                           .value_or(QStringLiteral("local_rp_") + QString::number(scheduler().nowMs()));
    const MessageItem item = walletItem(id, _chatId, _currentUserUuid, senderName, senderAvatar,
                                        MessageItemType::redPacket, walletJson);
    _prepend(item);
    _saveMessagesToLocal({item});
}

void MessageListNotifier::addTransferMessage(std::optional<QString> senderAvatar, QString senderName,
                                             QString walletJson) {
    // The prefix keeps transfers apart from red packets, so a transfer 12 and a red packet 12
    // become "tf:12" and "rp:12" and do not collide in the list or the store.
    const QString id = _walletMessageKey(walletJson, QStringLiteral("tf:"))
                           .value_or(QStringLiteral("local_tf_") + QString::number(scheduler().nowMs()));
    const MessageItem item = walletItem(id, _chatId, _currentUserUuid, senderName, senderAvatar,
                                        MessageItemType::transfer, walletJson);
    _prepend(item);
    _saveMessagesToLocal({item});
}

} // namespace lirune
