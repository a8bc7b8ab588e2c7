/*
 * Counts rows per chat id on the first call after invalidate() and answers from the hash until
 * then, whatever state is passed.
 */
#include "features/chat/providers/chat_row_counts.h"

namespace lirune {

int ChatRowCounts::count(const ChatListState &state, const QString &chatId) {
    if (!_valid) {
        _counts.clear();
        _counts.reserve(state.pinnedChats.size() + state.regularChats.size());
        for (const QList<ChatItem> *list : {&state.pinnedChats, &state.regularChats})
            for (const ChatItem &row : *list) ++_counts[row.id];
        _valid = true;
    }
    return _counts.value(chatId, 0);
}

} // namespace lirune
