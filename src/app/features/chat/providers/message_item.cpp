/*
 * Builds message items from a server message or a stored record, and gives them copying with
 * changes, equality and hashing. Each builder starts from a default item and fills it field by
 * field, turning empty ids and empty reaction lists into absent ones so that the rest of the
 * application meets a single form of "none". Changes go through copyWith, which overlays the given
 * values on a full copy. Equality and hash must stay in step: the hash may use only fields that
 * equality compares.
 */
#include "features/chat/providers/message_item.h"

#include "core/json/json.h"
#include "core/utils/copy_with.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "core/services/storage/models/message_model.h"
#include "features/chat/providers/message_media_types.h"
#include "features/chat/widgets/album_bubble/album_content.h"

#include <QHashFunctions>

namespace lirune {
namespace {

// Turns an empty string into an absent one, which keeps the rule that clientMsgId is never empty.
// The overload below does the same for a source that is already optional.
std::optional<QString> nonEmpty(const QString &s) {
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> nonEmpty(const std::optional<QString> &s) {
    if (!s || s->isEmpty()) return std::nullopt;
    return s;
}

// The list is static because reactionList returns a reference: an item without reactions needs
// something to refer to that outlives the call.
const QList<MessageReaction> &emptyReactions() {
    static const QList<MessageReaction> empty;
    return empty;
}

// Reads the stored JSON array all or nothing: absent text, text that is no array, or one entry
// whose parsing throws a standard exception gives null, so a half-read list never reaches an item.
MessageReactions reactionsFromStoredText(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return nullptr;
    const auto doc = parseJson(*text);
    if (!doc || !doc->is_array()) return nullptr;
    QList<MessageReaction> list;
    try {
        for (const Json &e : *doc) list.append(MessageReaction::fromJson(e));
    } catch (const std::exception &) {
        return nullptr;
    }
    // A stored "[]" ends up the same as no text at all: null.
    if (list.isEmpty()) return nullptr;
    return std::make_shared<const QList<MessageReaction>>(std::move(list));
}

} // namespace

const QList<MessageReaction> &MessageItem::reactionList() const { return reactions ? *reactions : emptyReactions(); }

// Starts from a full copy, so fields with no counterpart in MessageItemChanges, such as chatId,
// the sender, width and fileName, carry over untouched.
MessageItem MessageItem::copyWith(const MessageItemChanges &c) const {
    MessageItem out = *this;
    applyChange(out.id, c.id);
    // Tested by hand because an empty id must not replace a real one, nor break the rule that the
    // field is never empty.
    if (c.clientMsgId && !c.clientMsgId->isEmpty()) out.clientMsgId = c.clientMsgId;
    applyChange(out.type, c.type);
    applyChange(out.content, c.content);
    applyChange(out.mediaUrl, c.mediaUrl);
    applyChange(out.localPath, c.localPath);
    applyChange(out.thumbnail, c.thumbnail);
    applyChange(out.mediaSize, c.mediaSize);
    applyChange(out.status, c.status);
    applyChange(out.isRead, c.isRead);
    // Two tests for two layers: whether a quote was given, and whether the pointer given is
    // non-null. The second keeps a null from wiping the old quote.
    if (c.replyTo && *c.replyTo) out.replyTo = *c.replyTo;
    applyChange(out.createdAt, c.createdAt);
    applyChange(out.editedAt, c.editedAt);
    applyChange(out.isEdited, c.isEdited);
    applyChange(out.isDeleted, c.isDeleted);
    applyChange(out.seq, c.seq);
    applyChange(out.reactions, c.reactions);
    return out;
}

// A null `medias` gives an album with a caption and no items. Besides server albums, this writes
// the content of an album just sent, so both have the same format.
QString encodeAlbumContent(const std::optional<QString> &caption, const QList<MediaInfo> *medias) {
    AlbumContent album;
    album.caption = caption;
    if (medias) {
        album.items.reserve(medias->size());
        for (const MediaInfo &m : *medias) {
            AlbumMediaItem item;
            item.url = m.url;
            item.thumb = m.thumbnail;
            item.w = m.width;
            item.h = m.height;
            // The match is on the prefix and on lower case: "video/mp4" is a video, "image/jpeg"
            // is not. uploadAlbumVideo builds its MIME type with this prefix for that reason.
            item.video = m.mimeType.startsWith(QLatin1String("video"));
            item.dur = albumSeconds(m.duration);
            album.items.append(std::move(item));
        }
    }
    return album.encode();
}

// Fills the fields common to all kinds first, then those of the kind in the switch, and last the
// status, quote and reactions, which do not depend on the kind.
MessageItem MessageItem::fromApiMessage(const Message &m, const QString &currentUserUuid) {
    MessageItem item;
    item.id = m.msgId;
    item.clientMsgId = nonEmpty(m.clientMsgId);
    item.chatId = m.chatId;
    item.senderId = m.senderId;
    item.senderName = m.senderName;
    item.senderAvatar = m.senderAvatar;
    item.senderNicknameColor = m.senderNicknameColor;
    item.senderEmojiAvatar = m.senderEmojiAvatar;
    item.createdAt = m.createdAt;
    item.editedAt = m.editedAt;
    item.isEdited = m.isEdited;
    item.seq = m.seq;
    item.isDeleted = m.isRevoked;
    item.isMine = m.senderId == currentUserUuid;
    // The default for every kind. Red packets, transfers, calls and notices keep this text as it
    // came; the contact and album cases below replace it, so this must run before the switch.
    item.content = m.content.text.value_or(QString());

    const MessageContent &c = m.content;
    switch (m.type) {
    case MessageTypeCode::text: item.type = MessageItemType::text; break;
    case MessageTypeCode::image:
    case MessageTypeCode::video:
        item.type = m.type == MessageTypeCode::image ? MessageItemType::image : MessageItemType::video;
        // The kind is set even when the server sent no media block, so an image or video item can
        // have no mediaUrl. Voice, file and contact below work the same way.
        if (c.media) {
            item.mediaUrl = c.media->url;
            item.thumbnail = c.media->thumbnail;
            item.width = c.media->width;
            item.height = c.media->height;
            item.mediaSize = c.media->size;
            // Only a video takes the duration; an image leaves it unset whatever its media block
            // holds.
            if (m.type == MessageTypeCode::video) item.duration = c.media->duration;
        }
        break;
    case MessageTypeCode::voice:
        item.type = MessageItemType::voice;
        if (c.voice) {
            item.mediaUrl = c.voice->url;
            item.duration = c.voice->duration;
            item.mediaSize = c.voice->size;
        }
        break;
    case MessageTypeCode::file:
        item.type = MessageItemType::file;
        if (c.file) {
            item.mediaUrl = c.file->url;
            item.fileName = c.file->name;
            item.mediaSize = c.file->size;
        }
        break;
    case MessageTypeCode::contactCard:
        item.type = MessageItemType::contact;
        if (c.contact) {
            item.content = c.contact->nickname;
            item.contactUserId = c.contact->userId;
            item.contactName = c.contact->nickname;
            item.contactAvatar = c.contact->avatar;
            item.contactUsername = c.contact->username;
            item.contactNicknameColor = c.contact->nicknameColor;
            item.contactEmojiAvatar = c.contact->emojiAvatar;
        }
        break;
    case MessageTypeCode::callRecord: item.type = MessageItemType::call; break;
    case MessageTypeCode::redPacket: item.type = MessageItemType::redPacket; break;
    case MessageTypeCode::transfer: item.type = MessageItemType::transfer; break;
    case MessageTypeCode::album:
        item.type = MessageItemType::album;
        // The optional list is passed as a pointer into `m`, which is good for the length of this
        // call only; a missing list becomes null and gives an album without items.
        item.content = encodeAlbumContent(c.text, c.medias ? &*c.medias : nullptr);
        break;
    case MessageTypeCode::systemNotice: item.type = MessageItemType::system; break;
    default: item.type = MessageItemType::text; break;
    }

    // Codes of 3 and above count as read, 2 as delivered, and everything lower as sent. isRead
    // below uses the same limit, so the two agree: 3 gives read and true, 2 gives delivered and
    // false.
    item.status = m.status >= 3 ? MessageStatus::read : m.status == 2 ? MessageStatus::delivered : MessageStatus::sent;
    item.isRead = m.status >= 3;
    if (m.replyTo) item.replyTo = makeQuotedReply(m.replyTo->msgId, m.replyTo->senderName, m.replyTo->content);
    // With no reactions the pointer stays null. Otherwise each call makes a new list, so two items
    // built from the same message with reactions compare unequal, as lists are compared by
    // identity.
    if (!m.reactions.isEmpty()) {
        QList<MessageReaction> list;
        list.reserve(m.reactions.size());
        for (const ReactionInfo &r : m.reactions) list.append({r.emoji, r.userId, r.userName, r.createdAt});
        item.reactions = std::make_shared<const QList<MessageReaction>>(std::move(list));
    }
    return item;
}

// Takes the record's values as they stand. isMine comes from the stored outgoing flag, so unlike
// fromApiMessage this needs no user id.
MessageItem MessageItem::fromMessageModel(const MessageModel &r) {
    MessageItem item;
    item.id = r.id;
    item.clientMsgId = nonEmpty(r.clientMsgId);
    item.chatId = r.chatId;
    item.senderId = r.senderId;
    item.senderName = r.senderName;
    item.senderAvatar = r.senderAvatar;
    item.senderNicknameColor = r.senderNicknameColor;
    item.senderEmojiAvatar = r.senderEmojiAvatar;
    // The cast holds only while both enums keep the same order: a stored 4 becomes voice. A value
    // inserted in the middle of either one would give old records the wrong kind. An album comes
    // out as an image here.
    item.type = MessageItemType(int(r.type));
    item.content = r.content;
    item.mediaUrl = r.remoteUrl;
    item.localPath = r.localPath;
    item.thumbnail = r.thumbnail;
    item.width = r.mediaWidth;
    item.height = r.mediaHeight;
    item.mediaSize = r.mediaSize;
    item.duration = r.mediaDuration;
    item.fileName = r.fileName;
    item.isMine = r.isOutgoing;
    // Needs the stored status and MessageStatus to number their states alike, as with the type
    // above.
    item.status = MessageStatus(int(r.status));
    item.isRead = r.isRead;
    // A record keeps just the id and preview text of the quoted message, so the sender's name of
    // the quote is left empty.
    if (r.replyToId && !r.replyToId->isEmpty())
        item.replyTo = makeQuotedReply(*r.replyToId, QString(), r.replyToPreview.value_or(QString()));
    item.createdAt = r.createdAt;
    item.editedAt = r.editedAt;
    // Derived from the edit time, whereas a server message brings a flag of its own.
    item.isEdited = r.editedAt.has_value();
    item.isDeleted = r.isDeleted;
    item.seq = r.seq;
    item.reactions = reactionsFromStoredText(r.reactions);
    item.contactUserId = r.contactUserId;
    item.contactName = r.contactName;
    item.contactAvatar = r.contactAvatar;
    item.contactUsername = r.contactUsername;
    return item;
}

// The id comes first, so items of different messages are mostly told apart before the longer
// fields are looked at. A new field has to be added here, or a change to it alone would pass as no
// change.
bool MessageItem::operator==(const MessageItem &o) const {
    return id == o.id && clientMsgId == o.clientMsgId && chatId == o.chatId && senderId == o.senderId
        && senderName == o.senderName && senderAvatar == o.senderAvatar && senderNicknameColor == o.senderNicknameColor
        && senderEmojiAvatar == o.senderEmojiAvatar && type == o.type && content == o.content
        && mediaUrl == o.mediaUrl && localPath == o.localPath && thumbnail == o.thumbnail && width == o.width
        && height == o.height && mediaSize == o.mediaSize && duration == o.duration && fileName == o.fileName
        && isMine == o.isMine && status == o.status && isRead == o.isRead && replyTo == o.replyTo
        && createdAt == o.createdAt && editedAt == o.editedAt && isEdited == o.isEdited && isDeleted == o.isDeleted
        && seq == o.seq && reactions == o.reactions && contactUserId == o.contactUserId
        && contactName == o.contactName && contactAvatar == o.contactAvatar && contactUsername == o.contactUsername
        && contactNicknameColor == o.contactNicknameColor && contactEmojiAvatar == o.contactEmojiAvatar;
}

namespace {
// An absent value still alters the seed, so it leaves a mark in the chain: with seed 0 an absent
// text gives 0x9e37 and an absent number 0x7f4a.
size_t hashOpt(const std::optional<QString> &v, size_t seed) { return v ? ::qHash(*v, seed) : seed ^ 0x9e37; }
size_t hashOpt(const std::optional<qint64> &v, size_t seed) { return v ? ::qHash(*v, seed) : seed ^ 0x7f4a; }
} // namespace

// Each step takes the previous result as its seed, so the order of fields matters: the same text
// as mediaUrl or as thumbnail enters at a different point. The fields left out can only make
// unequal items collide; equal items still hash alike, because every field used here is also
// compared by operator==.
size_t qHash(const MessageItem &i, size_t seed) {
    QtPrivate::QHashCombine combine;
    size_t h = seed;
    h = combine(h, i.id);
    h = combine(h, i.chatId);
    h = combine(h, i.senderId);
    h = hashOpt(i.senderAvatar, h);
    h = hashOpt(i.senderNicknameColor, h);
    h = hashOpt(i.senderEmojiAvatar, h);
    h = combine(h, int(i.type));
    h = combine(h, i.content);
    h = hashOpt(i.mediaUrl, h);
    h = hashOpt(i.thumbnail, h);
    h = hashOpt(i.width, h);
    h = hashOpt(i.height, h);
    h = hashOpt(i.mediaSize, h);
    h = hashOpt(i.duration, h);
    h = hashOpt(i.fileName, h);
    h = combine(h, i.isMine);
    h = combine(h, int(i.status));
    h = combine(h, i.isRead);
    h = combine(h, i.createdAt.micros());
    // The edit time is turned into an optional number so that hashOpt can mark its absence too.
    h = hashOpt(i.editedAt ? std::optional<qint64>(i.editedAt->micros()) : std::nullopt, h);
    h = combine(h, i.isEdited);
    h = combine(h, i.isDeleted);
    h = combine(h, i.seq);
    h = hashOpt(i.contactUserId, h);
    h = hashOpt(i.contactName, h);
    h = hashOpt(i.contactAvatar, h);
    h = hashOpt(i.contactUsername, h);
    return h;
}

} // namespace lirune
