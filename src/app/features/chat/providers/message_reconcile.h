#pragma once

#include <QList>

namespace lirune {

struct MessageItem;

// List order, newest first: items without a positive seq first (later
// createdAt first), then the others (higher seq first). Negative: a first.
int compareMessages(const MessageItem &a, const MessageItem &b);

// Merges duplicates and orders. One pass with an id map and a client-id map:
// an item whose id or clientMsgId meets an earlier one's id or clientMsgId is
// merged into the earlier position (the incoming copy wins unless only the
// earlier one has a positive seq; clientMsgId, localPath and thumbnail are
// filled from the other copy where the winner has none). The result is
// sorted only when a neighbouring pair is out of order.
QList<MessageItem> reconcileMessages(const QList<MessageItem> &items);

} // namespace lirune
