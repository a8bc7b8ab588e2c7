/*
 * Merges copies of the same message and keeps the list in display order. Each item is looked up by
 * its keys, then appended or merged in place, and its keys are entered for the items after it.
 * Positions held by the key maps stay valid only while the list is not reordered, so sorting comes
 * last, after which the maps no longer fit.
 */
#include "features/chat/providers/message_reconcile.h"

#include "features/chat/providers/message_item.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lirune {
namespace {

// The incoming copy is normally the newer one, but a copy without a positive seq must not displace
// one that has it: earlier seq 12 against incoming seq 0 keeps the earlier copy. If both or
// neither have one, the incoming copy wins.
MessageItem mergeMessagePair(const MessageItem &earlier, const MessageItem &incoming) {
    const bool earlierWins = earlier.hasPositiveSeq() && !incoming.hasPositiveSeq();
    const MessageItem &primary = earlierWins ? earlier : incoming;
    const MessageItem &other = earlierWins ? incoming : earlier;
    MessageItem merged = primary;
    if (!merged.clientMsgId) merged.clientMsgId = other.clientMsgId;
    if (!merged.localPath) merged.localPath = other.localPath;
    if (!merged.thumbnail) merged.thumbnail = other.thumbnail;
    return merged;
}

// A client id equal to the item's id adds nothing, since the id map already covers it.
bool hasOwnClientId(const MessageItem &item) {
    return item.clientMsgId && !item.clientMsgId->isEmpty() && *item.clientMsgId != item.id;
}

} // namespace

int compareMessages(const MessageItem &a, const MessageItem &b) {
    const bool aSeq = a.hasPositiveSeq();
    const bool bSeq = b.hasPositiveSeq();
    if (!aSeq && bSeq) return -1;
    if (aSeq && !bSeq) return 1;
    // Neither has a positive seq here, so time decides, the later one first.
    if (!aSeq) return a.createdAt > b.createdAt ? -1 : a.createdAt < b.createdAt ? 1 : 0;
    return a.seq > b.seq ? -1 : a.seq < b.seq ? 1 : 0;
}

// Both maps are searched for either kind of key. A local item entered under id "c1" is thus found
// by a server copy with id "s9" and client id "c1".
qsizetype MessageKeys::lookup(const QString &key) const {
    if (auto it = _byId.constFind(key); it != _byId.constEnd()) return *it;
    if (auto it = _byClientId.constFind(key); it != _byClientId.constEnd()) return *it;
    return -1;
}

qsizetype MessageKeys::find(const MessageItem &item) const {
    qsizetype hit = -1;
    if (!item.id.isEmpty()) hit = lookup(item.id);
    if (hit < 0 && hasOwnClientId(item)) hit = lookup(*item.clientMsgId);
    return hit;
}

void MessageKeys::enter(const MessageItem &item, qsizetype pos) {
    if (!item.id.isEmpty()) _byId.insert(item.id, pos);
    if (hasOwnClientId(item)) _byClientId.insert(*item.clientMsgId, pos);
}

qsizetype reconcileInto(MessageItems &result, MessageKeys &keys, const MessageItem &item) {
    const qsizetype hit = keys.find(item);
    qsizetype pos;
    if (hit < 0) {
        result.append(item);
        pos = result.size() - 1;
    } else {
        result[hit] = mergeMessagePair(result[hit], item);
        keys.enter(result[hit], hit);
        pos = hit;
    }
    // The incoming keys are entered even when the earlier copy won, so a third copy under either
    // id lands on the same position.
    keys.enter(item, pos);
    return pos;
}

bool messagesOrdered(const MessageItems &list, qsizetype from, qsizetype to) {
    // Index i stands for the pair (i - 1, i), so starting at 0 would read before the list. A call
    // with 4 and 6 checks the pairs 3-4 and 4-5, which are those around position 4.
    from = std::max<qsizetype>(from, 1);
    to = std::min(to, list.size());
    for (qsizetype i = from; i < to; ++i)
        if (compareMessages(list[i - 1], list[i]) > 0) return false;
    return true;
}

MessageItems sortMessages(MessageItems list) {
    // Sort positions rather than the items themselves: an item is large to move.
    std::vector<qsizetype> order(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&held = std::as_const(list)](qsizetype a, qsizetype b) {
                  return compareMessages(held[a], held[b]) < 0;
              });
    MessageItems sorted;
    sorted.reserve(list.size());
    // Items are moved out only now because the comparator reads them in place during the sort.
    for (qsizetype i : order) sorted.append(std::move(list[i]));
    return sorted;
}

namespace {

template <typename List>
MessageItems reconcileMessageList(const List &items) {
    MessageItems result;
    result.reserve(items.size());
    MessageKeys keys;
    keys.reserve(items.size());
    for (const MessageItem &item : items) reconcileInto(result, keys, item);
    // Input already in order skips the sort.
    if (messagesOrdered(result, 1, result.size())) return result;
    return sortMessages(std::move(result));
}

} // namespace

MessageItems reconcileMessages(const QList<MessageItem> &items) { return reconcileMessageList(items); }

MessageItems reconcileMessages(const MessageItems &items) { return reconcileMessageList(items); }

} // namespace lirune
