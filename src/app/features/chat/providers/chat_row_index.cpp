/*
 * Builds a map from chat id to its rows on the first find() after invalidate(). Entries hold plain
 * addresses of rows owned by the state's lists, so those rows must outlive their use here.
 */
#include "features/chat/providers/chat_row_index.h"

namespace lirune {

const ChatRowIndex::Entry *ChatRowIndex::find(const ChatListState &state, const QString &chatId) {
    if (!_valid) {
        _entries.clear();
        _entries.reserve(state.pinnedChats.size() + state.regularChats.size());
        for (const ChatRows *list : {&state.pinnedChats, &state.regularChats}) {
            for (const ChatItem &row : *list) {
                Entry &e = _entries[row.id];
                if (!e.first) e.first = &row;
                e.last = &row;
                ++e.count;
            }
        }
        _valid = true;
    }
    const auto it = _entries.constFind(chatId);
    return it == _entries.constEnd() ? nullptr : &it.value();
}

// Meant for an id with one row: first and last both take the new address, and the count stays.
void ChatRowIndex::replaceOnly(const ChatItem &row) {
    if (!_valid) return;
    const auto it = _entries.find(row.id);
    if (it == _entries.end()) return;
    it->first = it->last = &row;
}

} // namespace lirune
