#pragma once

#include "features/chat/providers/message_items.h"

#include <QHash>
#include <QList>
#include <QString>

namespace lirune {

// List order, newest first: items without a positive seq first (later
// createdAt first), then the others (higher seq first). Negative: a first.
int compareMessages(const MessageItem &a, const MessageItem &b);

// The id and client-id maps of a list being reconciled: where an item with
// given keys already stands.
class MessageKeys {
public:
    void reserve(qsizetype n) { _byId.reserve(n); }
    // The position the item merges into (its id or clientMsgId meets an
    // entered id or clientMsgId), or -1.
    qsizetype find(const MessageItem &item) const;
    void enter(const MessageItem &item, qsizetype pos);

private:
    qsizetype lookup(const QString &key) const;
    QHash<QString, qsizetype> _byId;
    QHash<QString, qsizetype> _byClientId;
};

// One step of the merge: the item joins `result` at the end, or is merged
// into the position its keys meet (the incoming copy wins unless only the
// earlier one has a positive seq; clientMsgId, localPath and thumbnail are
// filled from the other copy where the winner has none). Returns where it went.
qsizetype reconcileInto(MessageItems &result, MessageKeys &keys, const MessageItem &item);

// Whether the pairs of neighbours starting at `from` .. `to` - 1 are in order.
bool messagesOrdered(const MessageItems &list, qsizetype from, qsizetype to);
// The list in order (a stable result for equal keys is not promised).
MessageItems sortMessages(MessageItems list);

// Merges duplicates and orders. One pass with an id map and a client-id map:
// an item whose id or clientMsgId meets an earlier one's id or clientMsgId is
// merged into the earlier position (reconcileInto). The result is sorted
// only when a neighbouring pair is out of order.
MessageItems reconcileMessages(const QList<MessageItem> &items);
MessageItems reconcileMessages(const MessageItems &items);

} // namespace lirune
