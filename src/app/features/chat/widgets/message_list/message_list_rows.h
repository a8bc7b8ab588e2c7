#pragma once

#include "core/json/timestamp.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_items.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace lirune {

// The rules that shape the rows of the message list (index 0 the newest):
// day dividers, sender groups, the centred notices, and the keys that tell a
// row seen before.
namespace message_rows {

// Same local calendar day.
bool isSameDay(const Timestamp &a, const Timestamp &b);

// Local calendar days of instants, remembered per quarter hour of UTC time
// (zone offsets and their changes fall on quarter hours, so every instant of
// one quarter hour has the same local day): a list of thousands of messages
// asks the time zone a few times, not twice per message.
class LocalDays {
public:
    QDate dayOf(const Timestamp &t);

private:
    QHash<qint64, QDate> _byQuarterHour;
};

// "今天", "昨天", "M月D日" within the current year, else "YYYY年M月D日"
// (no leading zeros). Days are calendar days of the local zone.
QString formatDateDivider(const QDate &day, const QDate &today);

// A divider above message i: it is the oldest loaded one, or its older
// neighbour is of another day.
bool needsDateDivider(const MessageItems &list, int i);

struct GroupFlags {
    bool isFirstInGroup = true;
    bool isLastInGroup = true;
    bool operator==(const GroupFlags &) const = default;
};
// Runs of one sender: a neighbour of another sender, or more than 5 whole
// minutes between the two, breaks the run (5:59 keeps it, 6:00 breaks it).
GroupFlags groupFlags(const MessageItems &list, int i);

// How a message's row is drawn.
enum class RowKind { bubble, system, recall };
RowKind rowKind(const MessageItem &message);

// The text of a system notice: a claimed red packet or an accepted transfer
// as a sentence, a wallet notice sentence of the server's in the language now
// chosen (shownNoticeSentence), any other content unchanged.
QString systemNoticeText(const QString &content);
// "你", the sender's name or "对方", then "撤回了一条消息".
QString recallNoticeText(const MessageItem &message);
// An own recalled text with content left after trimming can be edited again.
bool offersReEdit(const MessageItem &message);

// The key a row is remembered by: "c:" + client message id when it has one,
// else "i:" + id; and the "i:" key, which is always recorded as well.
QString rowKey(const MessageItem &message);
QString idKey(const MessageItem &message);
// The same keys as 64-bit hashes (made without building the texts).
quint64 rowKeyHash(const MessageItem &message);
quint64 idKeyHash(const MessageItem &message);

} // namespace message_rows
} // namespace lirune
