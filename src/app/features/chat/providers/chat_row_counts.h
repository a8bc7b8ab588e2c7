#pragma once

#include "features/chat/providers/chat_list_state.h"

#include <QHash>
#include <QString>

namespace lirune {

// How many rows of each chat id the two lists of a chat list state hold,
// counted once after the lists changed as a whole (invalidate()) and read
// without going through the rows again. A row moved, or replaced by a row of
// the same id, leaves the counts as they are.
class ChatRowCounts {
public:
    void invalidate() { _valid = false; }
    int count(const ChatListState &state, const QString &chatId);

private:
    QHash<QString, int> _counts;
    bool _valid = false;
};

} // namespace lirune
