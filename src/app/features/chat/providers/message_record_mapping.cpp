/*
 * Translates messages between the list's item and the stored record. Writing flattens what the
 * record has no place for: an album becomes an image, a quote two texts and the reactions one JSON
 * text. Reading starts from the record's own mapping and then looks into the content to recover
 * the kinds that the stored type does not tell apart.
 */
#include "features/chat/providers/message_record_mapping.h"

#include "core/json/json.h"
#include "core/services/storage/models/message_model.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/album_bubble/album_content.h"

namespace lirune {

MessageModel buildMessageModel(const MessageItem &item) {
    MessageModel r{StoredRecordTag{}};
    r.id = item.id;
    r.clientMsgId = item.clientMsgId;
    r.chatId = item.chatId;
    r.senderId = item.senderId;
    r.senderName = item.senderName;
    r.senderAvatar = item.senderAvatar;
    r.senderNicknameColor = item.senderNicknameColor;
    r.senderEmojiAvatar = item.senderEmojiAvatar;
    // Other types are carried over by number, so the positions in both enums must match; a type
    // inserted into just one of them would change how records are stored.
    r.type = item.type == MessageItemType::album ? MsgType::image : MsgType(int(item.type));
    r.content = item.content;
    r.seq = item.seq;
    r.localPath = item.localPath;
    r.remoteUrl = item.mediaUrl;
    r.thumbnail = item.thumbnail;
    r.mediaWidth = item.width;
    r.mediaHeight = item.height;
    r.mediaSize = item.mediaSize;
    r.mediaDuration = item.duration;
    r.fileName = item.fileName;
    r.isOutgoing = item.isMine;
    // Also carried over by position, under the same condition as the type.
    r.status = MsgStatus(int(item.status));
    r.isRead = item.isRead;
    if (item.replyTo) {
        r.replyToId = item.replyTo->msgId;
        r.replyToPreview = item.replyTo->content;
    }
    r.forwardFrom = std::nullopt;
    // Without reactions the field keeps its initial value instead of holding an empty array.
    if (!item.reactionList().isEmpty()) {
        Json list = Json::array();
        for (const MessageReaction &reaction : item.reactionList()) list.push_back(reaction.toJson());
        r.reactions = toJsonText(list);
    }
    r.contactUserId = item.contactUserId;
    r.contactName = item.contactName;
    r.contactAvatar = item.contactAvatar;
    r.contactUsername = item.contactUsername;
    r.createdAt = item.createdAt;
    r.editedAt = item.editedAt;
    r.isDeleted = item.isDeleted;
    return r;
}

MessageItem messageModelToItem(const MessageModel &record) {
    MessageItem item = MessageItem::fromMessageModel(record);
    // The leading brace is a cheap test that spares ordinary text the JSON parse.
    if (item.type == MessageItemType::text && item.isMine && item.content.startsWith(QLatin1Char('{'))) {
        // Only the user's own records: another user's plain text must never
        // turn into a wallet item by its wording.
        const auto doc = parseJson(item.content);
        // One red packet key is enough, while a transfer needs both of its keys: {"amount": 5}
        // alone stays text. The red packet test comes first, so content matching both becomes a
        // red packet.
        if (doc && doc->is_object()) {
            if (doc->contains("total_amount") || doc->contains("red_packet_id"))
                item.type = MessageItemType::redPacket;
            else if (doc->contains("receiver_id") && doc->contains("amount"))
                item.type = MessageItemType::transfer;
        }
    } else if (item.type == MessageItemType::image && item.content.startsWith(QLatin1Char('{'))) {
        const auto album = AlbumContent::tryDecode(item.content);
        // An image whose content does not decode, or decodes to no items, stays a plain image.
        if (album && !album->items.isEmpty()) item.type = MessageItemType::album;
    }
    if (item.status == MessageStatus::sending) item.status = MessageStatus::failed;
    return item;
}

} // namespace lirune
