#include "features/chat/providers/message_reconcile.h"

#include "features/chat/providers/message_item.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace lirune {
namespace {

MessageItem mergePair(const MessageItem &earlier, const MessageItem &incoming) {
    const bool earlierWins = earlier.hasPositiveSeq() && !incoming.hasPositiveSeq();
    const MessageItem &primary = earlierWins ? earlier : incoming;
    const MessageItem &other = earlierWins ? incoming : earlier;
    MessageItem merged = primary;
    if (!merged.clientMsgId) merged.clientMsgId = other.clientMsgId;
    if (!merged.localPath) merged.localPath = other.localPath;
    if (!merged.thumbnail) merged.thumbnail = other.thumbnail;
    return merged;
}

} // namespace

int compareMessages(const MessageItem &a, const MessageItem &b) {
    const bool aSeq = a.hasPositiveSeq();
    const bool bSeq = b.hasPositiveSeq();
    if (!aSeq && bSeq) return -1;
    if (aSeq && !bSeq) return 1;
    if (!aSeq) return a.createdAt > b.createdAt ? -1 : a.createdAt < b.createdAt ? 1 : 0;
    return a.seq > b.seq ? -1 : a.seq < b.seq ? 1 : 0;
}

QList<MessageItem> reconcileMessages(const QList<MessageItem> &items) {
    QList<MessageItem> result;
    result.reserve(items.size());
    QHash<QString, qsizetype> byId;
    QHash<QString, qsizetype> byClientId;
    byId.reserve(items.size());

    const auto enterKeys = [&](const MessageItem &item, qsizetype pos) {
        if (!item.id.isEmpty()) byId.insert(item.id, pos);
        if (item.clientMsgId && !item.clientMsgId->isEmpty() && *item.clientMsgId != item.id)
            byClientId.insert(*item.clientMsgId, pos);
    };
    const auto lookup = [&](const QString &key) -> qsizetype {
        if (auto it = byId.constFind(key); it != byId.constEnd()) return *it;
        if (auto it = byClientId.constFind(key); it != byClientId.constEnd()) return *it;
        return -1;
    };

    for (const MessageItem &item : items) {
        qsizetype hit = -1;
        if (!item.id.isEmpty()) hit = lookup(item.id);
        if (hit < 0 && item.clientMsgId && !item.clientMsgId->isEmpty() && *item.clientMsgId != item.id)
            hit = lookup(*item.clientMsgId);
        qsizetype pos;
        if (hit < 0) {
            result.append(item);
            pos = result.size() - 1;
        } else {
            result[hit] = mergePair(result[hit], item);
            enterKeys(result[hit], hit);
            pos = hit;
        }
        enterKeys(item, pos);
    }

    bool ordered = true;
    for (qsizetype i = 1; i < result.size() && ordered; ++i) ordered = compareMessages(result[i - 1], result[i]) <= 0;
    if (ordered) return result;
    // Sort positions rather than the items themselves: an item is large to move.
    std::vector<qsizetype> order(size_t(result.size()));
    for (qsizetype i = 0; i < result.size(); ++i) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&result](qsizetype a, qsizetype b) { return compareMessages(result[a], result[b]) < 0; });
    QList<MessageItem> sorted;
    sorted.reserve(result.size());
    for (qsizetype i : order) sorted.append(std::move(result[i]));
    return sorted;
}

} // namespace lirune
