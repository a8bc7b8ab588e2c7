#pragma once

#include "features/chat/providers/chat_list_state.h"

#include <QHash>
#include <QString>

namespace lirune {

// Where each chat id stands in the two lists of a chat list state: how many
// rows it has, its first row (pinned rows first) and its last. Read once
// after the lists changed as a whole (invalidate()) and then without going
// through the rows again; a row moved leaves it as it is, and a row replaced
// by a row of the same id is told with replaceOnly().
class ChatRowIndex {
public:
    struct Entry {
        int count = 0;
        const ChatItem *first = nullptr;
        const ChatItem *last = nullptr;
    };
    void invalidate() { _valid = false; }
    // The id's entry, or nullptr when no row has it.
    const Entry *find(const ChatListState &state, const QString &chatId);
    // The only row of its id now stands in place of the id's row before.
    void replaceOnly(const ChatItem &row);

private:
    QHash<QString, Entry> _entries;
    bool _valid = false;
};

} // namespace lirune
