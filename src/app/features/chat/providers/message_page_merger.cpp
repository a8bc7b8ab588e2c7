#include "features/chat/providers/message_page_merger.h"

#include "features/chat/providers/message_item.h"

#include <utility>
#include <vector>

namespace lirune {

bool MessagePageMerger::adopt(const MessageItems &list) {
    // Reconciling such a list alone gives it back unchanged, with these keys.
    MessageKeys keys;
    keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (keys.find(list[i]) >= 0) return false;
        keys.enter(list[i], i);
    }
    if (!messagesOrdered(list, 1, list.size())) return false;
    _keys = std::move(keys);
    _size = list.size();
    return true;
}

bool MessagePageMerger::onlyAppends(const MessageItems &list, const QList<MessageItem> &page) const {
    // The page merged on its own is what it adds when none of its items
    // meets a held one (a page item can then only meet another page item).
    MessageItems tail;
    MessageKeys tailKeys;
    for (const MessageItem &item : page) {
        if (_keys->find(item) >= 0) return false;
        reconcileInto(tail, tailKeys, item);
    }
    if (tail.isEmpty()) return true;
    if (!list.isEmpty() && compareMessages(list.last(), tail.first()) > 0) return false;
    return messagesOrdered(tail, 1, tail.size());
}

MessagePageMerger::Outcome MessagePageMerger::merge(MessageItems &list, const QList<MessageItem> &page) {
    if ((!_keys || _size != list.size()) && !adopt(list)) {
        forget();
        Outcome outcome;
        MessageItems all = list;
        all.append(page);
        outcome.replaced = std::exchange(list, reconcileMessages(all));
        return outcome;
    }
    const qsizetype before = list.size();
    if (onlyAppends(list, page)) {
        for (const MessageItem &item : page) reconcileInto(list, *_keys, item);
        _size = list.size();
        return {list.size() - before, true, {}};
    }
    // Held items change or move: the list leaves the storage read so far.
    Outcome outcome;
    outcome.replaced = list;
    std::vector<qsizetype> met; // positions held before that a page item merged into
    for (const MessageItem &item : page) {
        const qsizetype pos = reconcileInto(list, *_keys, item);
        if (pos < before) met.push_back(pos);
    }
    // The list was in order: only the pairs around what changed can be out of it.
    bool ordered = messagesOrdered(list, before, list.size());
    for (qsizetype pos : met) ordered = ordered && messagesOrdered(list, pos, pos + 2);
    if (!ordered) {
        forget();
        list = sortMessages(std::move(list));
        return outcome;
    }
    _size = list.size();
    outcome.appended = list.size() - before;
    outcome.othersKept = met.empty();
    return outcome;
}

} // namespace lirune
