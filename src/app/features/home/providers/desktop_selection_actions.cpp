/*
 * Carries out the changes to the desktop selection: opening and closing chats and panels,
 * switching tabs, stepping through the chat list and resetting everything. The functions keep no
 * state; they write the values in the container, and widgets such as ChatListColumn react to
 * those.
 */
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/chat_list_state.h"
#include "features/home/providers/desktop_selection.h"

namespace lirune::desktop {

// The info is set before the id, so whoever reacts to the new id already finds the info of the
// same chat.
void openChat(AppContainer &c, const SelectedChatInfo &info) {
    c.read(selectedChatInfoProvider)->set(info);
    c.read(selectedChatIdProvider)->set(info.chatId);
}

void openChatAt(AppContainer &c, SelectedChatInfo info, const QString &messageId) {
    const std::optional<SelectedChatInfo> &current = c.read(selectedChatInfoProvider)->value();
    info.jumpTo = messageId;
    // Counting up makes each pick distinct: the same message picked twice gives, say, requests 3
    // and 4, and ContentPane jumps again. With no current info the count starts at 1.
    info.jumpRequest = (current ? current->jumpRequest : 0) + 1;
    openChat(c, info);
}

void openPanel(AppContainer &c, const DesktopProfileInfo &request) { c.read(desktopProfileProvider)->set(request); }

void closePanel(AppContainer &c) { c.read(desktopProfileProvider)->set(DesktopProfileInfo{}); }

void switchTab(AppContainer &c, int tab) {
    auto index = c.read(desktopNavIndexProvider);
    // Choosing the current tab again keeps the chat and the panel. A real change clears them
    // before the index is set, so the new tab does not start with the old selection.
    if (tab != index->value()) {
        closePanel(c);
        c.read(selectedChatIdProvider)->set(std::nullopt);
    }
    index->set(tab);
}

void closeChat(AppContainer &c) {
    c.read(selectedChatIdProvider)->set(std::nullopt);
    // Clearing the info also drops its jumpRequest, so the next openChatAt() counts from 1 again.
    c.read(selectedChatInfoProvider)->set(std::nullopt);
    closePanel(c);
}

std::optional<ChatItem> neighbourChat(const ChatListState &list, const std::optional<QString> &selectedId, int step) {
    const QList<ChatItem> rows = list.allChats();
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
    // A missing selection enters the list from the side the step comes from: of 3 rows, +1 opens
    // row 0 and -1 opens row 2. With a single row both steps choose row 0.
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

// Ends in the values the providers start with: no chat, no info, no panel and the chats tab.
void resetSelection(AppContainer &c) {
    // Only what exists holds a selection.
    if (auto id = c.peek(selectedChatIdProvider)) id->set(std::nullopt);
    if (auto info = c.peek(selectedChatInfoProvider)) info->set(std::nullopt);
    if (auto panel = c.peek(desktopProfileProvider)) panel->set(DesktopProfileInfo{});
    if (auto tab = c.peek(desktopNavIndexProvider)) tab->set(kTabChats);
}

} // namespace lirune::desktop
