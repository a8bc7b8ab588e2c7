/*
 * Derives new chat list states and the figures read from them. Rows from a plain list go through
 * withoutDuplicates() and then split(), whose two lists copyWith() can put into a new state.
 * split() does not look for repeated ids itself, so it relies on that order.
 */
#include "features/chat/providers/chat_list_state.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace lirune {

// Lists are handed over with their rows shared, so changing one flag copies no ChatItem.
ChatListState ChatListState::copyWith(const ChatListStateChanges &c) const {
    ChatListState s;
    s.pinnedChats = c.pinnedChats ? *c.pinnedChats : pinnedChats;
    s.regularChats = c.regularChats ? *c.regularChats : regularChats;
    s.isLoading = c.isLoading.value_or(isLoading);
    s.isSilentLoading = c.isSilentLoading.value_or(isSilentLoading);
    s.error = c.error;
    s.isInitialized = c.isInitialized.value_or(isInitialized);
    s.hasMore = c.hasMore.value_or(hasMore);
    s.isLoadingMore = c.isLoadingMore.value_or(isLoadingMore);
    return s;
}

QList<ChatItem> ChatListState::allChats() const { return allRows().toList(); }

// Counts of 3, -1 and 2 add up to 5, because unreadOf() takes a negative count as 0.
qint64 ChatListState::unreadTotal() const {
    qint64 total = 0;
    for (const ChatRows *rows : {&pinnedChats, &regularChats})
        for (const ChatItem &row : *rows) total += unreadOf(row);
    return total;
}

QList<ChatItem> ChatListState::withoutDuplicates(const QList<ChatItem> &rows) {
    QList<ChatItem> out;
    out.reserve(rows.size());
    QSet<QString> seen;
    seen.reserve(rows.size());
    for (const ChatItem &row : rows) {
        if (seen.contains(row.id)) continue;
        seen.insert(row.id);
        out.append(row);
    }
    return out;
}

ChatListState::Lists ChatListState::split(const QList<ChatItem> &rows) {
    // Pointers into `rows` are sorted instead of the rows, so each ChatItem is copied just once,
    // into its final list.
    QList<const ChatItem *> pinned, regular;
    for (const ChatItem &row : rows) (row.isPinned ? pinned : regular).append(&row);
    // A row without a time counts as 1 January 1970, 00:00 local time.
    static const qint64 kLocalEpochUs = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    const auto key = [](const ChatItem *row) {
        return row->lastMessageTime ? row->lastMessageTime->micros() : kLocalEpochUs;
    };
    // The comparison has to be strict for the sort to be valid; rows with equal times keep their
    // input order.
    const auto newestFirst = [&](const ChatItem *a, const ChatItem *b) { return key(a) > key(b); };
    std::stable_sort(pinned.begin(), pinned.end(), newestFirst);
    std::stable_sort(regular.begin(), regular.end(), newestFirst);
    Lists lists;
    lists.pinned.reserve(pinned.size());
    lists.regular.reserve(regular.size());
    for (const ChatItem *row : std::as_const(pinned)) lists.pinned.append(*row);
    for (const ChatItem *row : std::as_const(regular)) lists.regular.append(*row);
    return lists;
}

} // namespace lirune
