/*
 * Works out what a message row shows besides its bubble: its kind, the day divider, its place in a
 * run of messages from one sender, notice texts and its keys. Lists run newest first, so the older
 * neighbour of row i is i + 1. The functions depend on their arguments and the current chat texts;
 * only LocalDays keeps state, a cache of days. Each key exists as text and as a hash, and both
 * forms must choose the same id.
 */
#include "features/chat/widgets/message_list/message_list_rows.h"

#include "core/json/json.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"

namespace lirune::message_rows {

bool isSameDay(const Timestamp &a, const Timestamp &b) { return a.toLocal().date() == b.toLocal().date(); }

QDate LocalDays::dayOf(const Timestamp &t) {
    constexpr qint64 kQuarterHourUs = 15LL * 60 * 1000 * 1000;
    // Floors the division for times before 1970 too: -1 µs falls in bucket -1, where plain
    // division would put it in bucket 0 with the first quarter hour after.
    const qint64 bucket = t.micros() >= 0 ? t.micros() / kQuarterHourUs : (t.micros() + 1) / kQuarterHourUs - 1;
    auto it = _byQuarterHour.constFind(bucket);
    if (it != _byQuarterHour.constEnd()) return *it;
    // Bounds the memory; clearing costs only repeated conversions.
    if (_byQuarterHour.size() > 100000) _byQuarterHour.clear();
    // The start of the bucket stands for all of it. That holds while local offsets are whole
    // quarter hours, since midnight then falls on a bucket's edge.
    const QDate day = Timestamp::fromMicros(bucket * kQuarterHourUs).toLocal().date();
    _byQuarterHour.insert(bucket, day);
    return day;
}

QString formatDateDivider(const QDate &day, const QDate &today) {
    if (day == today) return chat_texts::text(u"today");
    // The calendar day before today (a day may have 23 or 25 hours).
    if (day == today.addDays(-1)) return chat_texts::text(u"yesterday");
    return chatDayText(day, today);
}

bool needsDateDivider(const MessageItems &list, int i) {
    // The oldest message has no older neighbour and always gets a divider.
    if (i + 1 >= list.size()) return true;
    return !isSameDay(list[i].createdAt, list[i + 1].createdAt);
}

namespace {
// Whole minutes from `older` to `newer`, truncated toward zero.
qint64 wholeMinutesBetween(const Timestamp &older, const Timestamp &newer) {
    return (newer - older) / (60LL * 1000 * 1000);
}
} // namespace

GroupFlags groupFlags(const MessageItems &list, int i) {
    GroupFlags f;
    const MessageItem &m = list[i];
    if (i + 1 < list.size()) {
        const MessageItem &older = list[i + 1];
        // Minutes are truncated, so a gap of 5 min 59 s keeps the group and 6 min splits it. The
        // test below measures the same pair the same way, so one row ends a group exactly where
        // the next newer one begins another. At either end of the list the flag keeps its default.
        f.isFirstInGroup = older.senderId != m.senderId || wholeMinutesBetween(older.createdAt, m.createdAt) > 5;
    }
    if (i > 0) {
        const MessageItem &newer = list[i - 1];
        f.isLastInGroup = newer.senderId != m.senderId || wholeMinutesBetween(m.createdAt, newer.createdAt) > 5;
    }
    return f;
}

RowKind rowKind(const MessageItem &message) {
    // Tested before isDeleted, so a deleted system message still shows as a system row.
    if (message.type == MessageItemType::system) return RowKind::system;
    if (message.isDeleted) return RowKind::recall;
    return RowKind::bubble;
}

namespace {
// Whether the text's brackets nest at most `limit` deep (strings skipped):
// notices are flat objects, and a deeply nested text is shown as it stands
// without handing it to the recursive parser.
bool noticeNestingWithin(const QByteArray &text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    // Going byte by byte works for UTF-8, since the bytes of a multi-byte character never equal a
    // quote, backslash or bracket. Bracket kinds are not matched; malformed text is left to the
    // parser.
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}
} // namespace

QString systemNoticeText(const QString &content) {
    const QByteArray utf8 = content.toUtf8();
    if (!noticeNestingWithin(utf8, 8)) return content;
    // A parse failure becomes a null value and takes the same path as valid JSON that is not an
    // object.
    const Json notice = parseJson(utf8).value_or(Json());
    if (!notice.is_object()) return shownNoticeSentence(content).value_or(content);
    // A missing name or one that is not a string gives the fallback; an empty string is used as it
    // is.
    const auto text = [&](const char *key, QStringView fallback) {
        auto it = notice.find(key);
        if (it == notice.end() || !it->is_string()) return chat_texts::text(fallback);
        return QString::fromStdString(it->get<std::string>());
    };
    auto type = notice.find("type");
    if (type == notice.end() || !type->is_string()) return content;
    if (type->get<std::string>() == "red_packet_claimed")
        return chat_texts::text(u"chat_notice_red_packet_claimed").arg(text("claimer_name", u"chat_user_fallback"));
    if (type->get<std::string>() == "transfer_accepted")
        return chat_texts::text(u"chat_notice_transfer_accepted").arg(text("receiver_name", u"chat_peer_fallback"));
    // An unknown type shows its raw content.
    return content;
}

QString recallNoticeText(const MessageItem &message) {
    if (message.isMine) return chat_texts::text(u"chat_recalled_by_you");
    if (message.senderName.isEmpty()) return chat_texts::text(u"chat_recalled_by_peer");
    return chat_texts::text(u"chat_recalled_by").arg(message.senderName);
}

bool offersReEdit(const MessageItem &message) {
    return message.isMine && message.type == MessageItemType::text && !message.content.trimmed().isEmpty();
}

QString rowKey(const MessageItem &message) {
    // The client id comes first, so a row keeps its key when the message's id changes. The
    // prefixes keep a client id and a message id with equal text apart.
    if (message.clientMsgId && !message.clientMsgId->isEmpty()) return QStringLiteral("c:") + *message.clientMsgId;
    return idKey(message);
}

QString idKey(const MessageItem &message) { return QStringLiteral("i:") + message.id; }

namespace {
// FNV-1a 64 of a prefix and a text, fed like fastHash (each UTF-16 unit's
// high byte, then its low byte).
quint64 rowKeyFnv(const char *prefix, QStringView text) {
    quint64 h = 0xcbf29ce484222325ULL;
    const auto feed = [&h](quint16 c) {
        h ^= quint64(c >> 8);
        h *= 0x100000001b3ULL;
        h ^= quint64(c & 0xFF);
        h *= 0x100000001b3ULL;
    };
    // Prefix characters are widened to 16 bits, so hashing "c:" and then "ab" equals hashing the
    // joined "c:ab".
    for (const char *p = prefix; *p; ++p) feed(quint16(*p));
    for (QChar ch : text) feed(ch.unicode());
    return h;
}
} // namespace

quint64 rowKeyHash(const MessageItem &message) {
    // Must test the same condition as rowKey, or the hash would name a different row than the text
    // key.
    if (message.clientMsgId && !message.clientMsgId->isEmpty()) return rowKeyFnv("c:", *message.clientMsgId);
    return idKeyHash(message);
}

quint64 idKeyHash(const MessageItem &message) { return rowKeyFnv("i:", message.id); }

} // namespace lirune::message_rows
