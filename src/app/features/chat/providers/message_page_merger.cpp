#include "features/chat/providers/message_page_merger.h"

#include "features/chat/providers/message_item.h"

#include <vector>

namespace lirune {

bool MessagePageMerger::adopt(const QList<MessageItem> &list) {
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

MessagePageMerger::Outcome MessagePageMerger::merge(QList<MessageItem> &list, const QList<MessageItem> &page) {
    if ((!_keys || _size != list.size()) && !adopt(list)) {
        forget();
        list = reconcileMessages(list + page);
        return {};
    }
    const qsizetype before = list.size();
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
        return {};
    }
    _size = list.size();
    return {list.size() - before, met.empty()};
}

} // namespace lirune
