#pragma once

#include "features/chat/providers/chat_rows.h"

#include <QList>
#include <optional>

namespace lirune {

// What ChatListState::copyWith replaces. `error` is not a "keep" field: the
// copy takes exactly the error given here, so a copy without one has none.
struct ChatListStateChanges {
    std::optional<ChatRows> pinnedChats;
    std::optional<ChatRows> regularChats;
    std::optional<bool> isLoading;
    std::optional<bool> isSilentLoading;
    std::optional<QString> error;
    std::optional<bool> isInitialized;
    std::optional<bool> hasMore;
    std::optional<bool> isLoadingMore;
};

// The published state of the chat list: pinned rows on top, the others
// below, each newest first. Immutable; the notifier replaces it as a whole.
struct ChatListState {
    ChatRows pinnedChats;
    ChatRows regularChats;
    bool isLoading = false;       // a full load (cache, then server) runs
    bool isSilentLoading = false; // a background refresh runs
    std::optional<QString> error; // text of the last failed full load
    bool isInitialized = false;   // filled once, or a full load has ended
    bool hasMore = true;          // the last answer filled the page asked for
    bool isLoadingMore = false;

    ChatListState copyWith(const ChatListStateChanges &changes) const;
    // pinnedChats followed by regularChats.
    QList<ChatItem> allChats() const;
    // The same rows, shared with the state's lists.
    ChatRows allRows() const { return pinnedChats + regularChats; }
    // What a row adds to the unread total (the chats badge): its count
    // when above 0.
    static qint64 unreadOf(const ChatItem &row) { return row.unreadCount > 0 ? row.unreadCount : 0; }
    // The unread counts of every row added up.
    qint64 unreadTotal() const;

    // The two lists of a sequence of rows: the first row of each id is kept,
    // pinned ones go to the first list, the rest to the second, each sorted
    // newest lastMessageTime first (rows without one last).
    struct Lists {
        ChatRows pinned;
        ChatRows regular;
    };
    static QList<ChatItem> withoutDuplicates(const QList<ChatItem> &rows);
    static Lists split(const QList<ChatItem> &uniqueRows);
};

} // namespace lirune
