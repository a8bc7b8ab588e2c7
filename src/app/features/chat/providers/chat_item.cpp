/*
 * Converts a chat list row between the server's UserChat, the shown ChatItem and the stored
 * ChatModel, and works out what the list displays from it. Server rows enter through fromUserChat,
 * go to the store through toChatModel and return through fromChatModel on a cache load. The store
 * holds fewer message kinds and fields than a row, so that round trip drops some detail. Time
 * labels are computed from a given moment; time() supplies the scheduler's clock.
 */
#include "features/chat/providers/chat_item.h"

#include "core/async/scheduler.h"
#include "core/services/api/models/user_chat.h"
#include "core/services/storage/models/chat_model.h"
#include "core/utils/copy_with.h"
#include "features/chat/utils/chat_texts.h"

namespace lirune {

namespace {

// Timestamp differences are in microseconds, so a minute is 60,000,000. The LL suffix makes the
// whole product 64-bit.
constexpr qint64 kMinuteUs = 60LL * 1000 * 1000;
constexpr qint64 kHourUs = 60 * kMinuteUs;
constexpr qint64 kDayUs = 24 * kHourUs;


// An empty optional never equals a number, so an absent code needs no check of its own and falls
// through to private.
ChatItemType itemTypeFromCode(const std::optional<qint64> &code) {
    if (code == 2) return ChatItemType::group;
    if (code == 3) return ChatItemType::channel;
    return ChatItemType::private_; // absent, 1 or less, above 3
}

ChatItemType itemTypeFromStored(ChatType type) {
    switch (type) {
    case ChatType::group: return ChatItemType::group;
    case ChatType::channel: return ChatItemType::channel;
    case ChatType::private_: break;
    }
    return ChatItemType::private_;
}

// Stored audio and system messages have no content type of their own here and come back as text.
MessageContentType contentTypeFromStored(MessageType type) {
    switch (type) {
    case MessageType::image: return MessageContentType::photo;
    case MessageType::video: return MessageContentType::video;
    case MessageType::voice: return MessageContentType::voice;
    case MessageType::file: return MessageContentType::file;
    case MessageType::sticker: return MessageContentType::sticker;
    case MessageType::location: return MessageContentType::location;
    case MessageType::contact: return MessageContentType::contact;
    case MessageType::call: return MessageContentType::call;
    case MessageType::text:
    case MessageType::audio:
    case MessageType::system: break;
    }
    return MessageContentType::text;
}

// The stored enumeration has no red packet or transfer: those are kept as
// text (the preview text still says what they were).
MessageType storedMessageType(const std::optional<MessageContentType> &type) {
    // A row without a message type is stored as text, so it returns from the cache with the type
    // set to text, not empty.
    if (!type) return MessageType::text;
    switch (*type) {
    case MessageContentType::photo: return MessageType::image;
    case MessageContentType::video: return MessageType::video;
    case MessageContentType::voice: return MessageType::voice;
    case MessageContentType::file: return MessageType::file;
    case MessageContentType::sticker: return MessageType::sticker;
    case MessageContentType::location: return MessageType::location;
    case MessageContentType::contact: return MessageType::contact;
    case MessageContentType::call: return MessageType::call;
    case MessageContentType::text:
    case MessageContentType::redPacket:
    case MessageContentType::transfer: break;
    }
    return MessageType::text;
}

// Pads to two digits with a zero: 7 gives 07, 15 stays 15.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

// With three local members and no server count this gives 3; once the server reports 120, that
// number wins.
qint64 ChatItem::memberCount() const { return storedMemberCount > 0 ? storedMemberCount : qint64(members.size()); }

QString ChatItem::time() const { return timeLabel(lastMessageTime, scheduler().now()); }

// Since an unset change means keep, this cannot empty an optional field. A caller that needs one
// empty resets it on the result, as updateLastMessage does with the sender.
ChatItem ChatItem::copyWith(const ChatItemChanges &c) const {
    ChatItem r = *this;
    applyChange(r.name, c.name);
    applyChange(r.avatar, c.avatar);
    applyChange(r.lastMessage, c.lastMessage);
    applyChange(r.lastMessageTime, c.lastMessageTime);
    applyChange(r.unreadCount, c.unreadCount);
    applyChange(r.isPinned, c.isPinned);
    applyChange(r.isMuted, c.isMuted);
    applyChange(r.lastMessageSender, c.lastMessageSender);
    applyChange(r.lastMessageType, c.lastMessageType);
    applyChange(r.isSentByMe, c.isSentByMe);
    applyChange(r.description, c.description);
    applyChange(r.isDissolved, c.isDissolved);
    return r;
}

// For server rows createdAt is the moment of loading, so comparing it would make the same chat
// unequal to itself after each reload.
bool ChatItem::operator==(const ChatItem &o) const {
    return id == o.id && name == o.name && avatar == o.avatar && lastMessage == o.lastMessage &&
           lastMessageTime == o.lastMessageTime && unreadCount == o.unreadCount && isPinned == o.isPinned &&
           isMuted == o.isMuted && type == o.type && lastMessageSender == o.lastMessageSender &&
           lastMessageType == o.lastMessageType && isSentByMe == o.isSentByMe && targetId == o.targetId &&
           targetUuid == o.targetUuid && storedMemberCount == o.storedMemberCount && emojiAvatar == o.emojiAvatar &&
           nicknameColor == o.nicknameColor && isDissolved == o.isDissolved;
}

// Hashes the same fields as operator==, so equal rows get equal hashes. A field hashed here but
// not compared there would break lookups in hashed containers.
size_t qHash(const ChatItem &i, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, i.id);
    seed = combine(seed, i.name);
    seed = combine(seed, qHashOptional(i.avatar));
    seed = combine(seed, qHashOptional(i.lastMessage));
    // -1 stands in for a missing time. A clash with a real value costs only a comparison, because
    // operator== still decides.
    seed = combine(seed, i.lastMessageTime ? i.lastMessageTime->micros() : qint64(-1));
    seed = combine(seed, i.unreadCount);
    seed = combine(seed, i.isPinned);
    seed = combine(seed, i.isMuted);
    seed = combine(seed, int(i.type));
    seed = combine(seed, qHashOptional(i.lastMessageSender));
    seed = combine(seed, i.lastMessageType ? int(*i.lastMessageType) : -1);
    seed = combine(seed, i.isSentByMe);
    seed = combine(seed, qHashOptional(i.targetId));
    seed = combine(seed, qHashOptional(i.targetUuid));
    seed = combine(seed, i.storedMemberCount);
    seed = combine(seed, qHashOptional(i.emojiAvatar));
    seed = combine(seed, qHashOptional(i.nicknameColor));
    seed = combine(seed, i.isDissolved);
    return seed;
}

// The tests run from the newest age to the oldest, and each relies on the earlier ones having
// failed. A time ahead of now gives a negative age and ends in the first of them.
QString ChatItem::timeLabel(const std::optional<Timestamp> &time, Timestamp now) {
    if (!time) return {};
    const qint64 elapsed = now - *time;
    if (elapsed < kMinuteUs) return chat_texts::text(u"just_now");
    // Integer division drops the minute in progress: 150 seconds is 150,000,000 / 60,000,000 = 2.
    if (elapsed < kHourUs) return chat_texts::count(u"chat_minutes_ago", elapsed / kMinuteUs);
    const QDateTime local = time->toLocal();
    const QString clock = twoDigits(local.time().hour()) + QLatin1Char(':') + twoDigits(local.time().minute());
    if (elapsed < kDayUs) return clock;
    // An age of 47 hours gives 47 / 24 = 1 and so the yesterday label, even when the calendar date
    // lies two days back.
    const qint64 days = elapsed / kDayUs;
    if (days == 1) return chat_texts::text(u"yesterday") + QLatin1Char(' ') + clock;
    if (days <= 6) {
        static const char16_t *const kWeekdays[] = {u"chat_weekday_mon", u"chat_weekday_tue", u"chat_weekday_wed",
                                                    u"chat_weekday_thu", u"chat_weekday_fri", u"chat_weekday_sat",
                                                    u"chat_weekday_sun"};
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so subtracting 1 gives the table
        // index.
        return chat_texts::text(kWeekdays[local.date().dayOfWeek() - 1]) + QLatin1Char(' ') + clock;
    }
    const QDate date = local.date();
    // Both years are taken in local time, so the switch to the long form follows the user's own
    // New Year. Months and days are not padded: 3 January 2024 seen in 2025 gives 2024/1/3.
    if (date.year() == now.toLocal().date().year())
        return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

ChatItem ChatItem::fromUserChat(const UserChat &row, const std::optional<QString> &currentUserId, Timestamp now) {
    ChatItem c;
    c.id = row.chatId;
    c.name = row.name.value_or(QStringLiteral("未知"));
    c.avatar = row.avatar;
    c.lastMessage = row.lastMsgText;
    c.lastMessageTime = row.lastMsgTime;
    c.lastMessageSender = row.lastMsgSender;
    if (row.lastMsgType) c.lastMessageType = messageContentTypeFromCode(*row.lastMsgType);
    // Needs both ids: with nobody signed in, or no sender id in the row, the message counts as
    // someone else's.
    c.isSentByMe = row.lastMsgSenderId && currentUserId && *row.lastMsgSenderId == *currentUserId;
    c.unreadCount = row.unreadCount;
    c.isPinned = row.isPinned;
    c.isMuted = row.isMuted;
    c.type = itemTypeFromCode(row.type);
    c.createdAt = now;
    c.targetId = row.targetId;
    c.targetUuid = row.targetUuid;
    c.storedMemberCount = row.memberCount;
    c.emojiAvatar = row.emojiAvatar;
    c.nicknameColor = row.nicknameColor;
    c.isDissolved = row.status == 2;
    return c;
}

// isSentByMe, targetUuid, emojiAvatar, nicknameColor and isDissolved are not read from the record;
// they keep their defaults until a server row replaces this one.
ChatItem ChatItem::fromChatModel(const ChatModel &m) {
    ChatItem c;
    c.id = m.id;
    c.name = m.name;
    c.avatar = m.avatar;
    c.lastMessage = m.lastMessage;
    c.lastMessageTime = m.lastMessageTime;
    c.unreadCount = m.unreadCount;
    c.isPinned = m.isPinned;
    c.isMuted = m.isMuted;
    c.lastMessageSender = m.lastMessageSender;
    c.createdAt = m.createdAt;
    c.type = itemTypeFromStored(m.type);
    c.lastMessageType = contentTypeFromStored(m.lastMessageType);
    c.targetId = m.peerUserId;
    c.storedMemberCount = m.memberCount.value_or(0);
    return c;
}

ChatModel ChatItem::toChatModel(Timestamp now) const {
    ChatModel m{StoredRecordTag{}};
    m.id = id;
    m.type = chatTypeOf(type);
    m.name = name;
    m.avatar = avatar;
    m.lastMessage = lastMessage;
    m.lastMessageType = storedMessageType(lastMessageType);
    m.lastMessageSender = lastMessageSender;
    m.lastMessageTime = lastMessageTime.value_or(now);
    m.unreadCount = unreadCount;
    m.isMuted = isMuted;
    m.isPinned = isPinned;
    m.isArchived = false;
    m.draft.reset();
    // Takes memberCount() and not the raw field, so locally known members count too. A count of 0
    // is left unset in the record, and fromChatModel turns that back into 0.
    const qint64 count = memberCount();
    if (count > 0) m.memberCount = count;
    m.peerUserId = targetId;
    m.createdAt = createdAt;
    m.updatedAt = now;
    return m;
}

// The inverse of itemTypeFromStored, so a row's kind survives the trip through the store.
ChatType chatTypeOf(ChatItemType type) {
    switch (type) {
    case ChatItemType::group: return ChatType::group;
    case ChatItemType::channel: return ChatType::channel;
    case ChatItemType::private_: break;
    }
    return ChatType::private_;
}

} // namespace lirune
