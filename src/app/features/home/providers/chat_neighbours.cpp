/*
 * Moves the chat selection one row along the chat list and around its ends. Both commands go
 * through selectNeighbour(), which reads the list state and the selected id from the container,
 * lets neighbourChat() pick a row and writes that row's id and info back.
 */
#include "features/home/providers/chat_neighbours.h"

#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/chat_list_state.h"
#include "shared/desktop/desktop_selection.h"

namespace lirune::desktop {

std::optional<ChatItem> neighbourChat(const ChatListState &list, const std::optional<QString> &selectedId, int step) {
    const ChatRows rows = list.allRows();
    if (rows.isEmpty()) return std::nullopt;
    qsizetype at = -1;
    if (selectedId) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].id == *selectedId) {
                at = i;
                break;
            }
        }
    }
    const qsizetype last = rows.size() - 1;
    qsizetype chosen = 0;
    // With 5 rows, +1 from row 4 gives 0 and -1 from row 0 gives 4. An id that is not in the list
    // leaves at at -1, as if nothing were selected.
    if (step > 0) chosen = (at < 0 || at >= last) ? 0 : at + 1;
    else chosen = at <= 0 ? last : at - 1;
    return rows[chosen];
}

namespace {
void selectNeighbour(AppContainer &c, int step) {
    auto chats = c.read(chatListProvider);
    const auto row = neighbourChat(chats->state(), c.read(selectedChatIdProvider)->value(), step);
    if (!row) return;
    c.read(selectedChatIdProvider)->set(row->id);
    c.read(selectedChatInfoProvider)->set(SelectedChatInfo{row->id, row->name, row->avatar, chatTypeOf(row->type)});
}
} // namespace

void selectNextChat(AppContainer &c) { selectNeighbour(c, +1); }
void selectPreviousChat(AppContainer &c) { selectNeighbour(c, -1); }

} // namespace lirune::desktop
