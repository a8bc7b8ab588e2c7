#pragma once

#include <QString>
#include <optional>

namespace lirune {

class AppContainer;
struct ChatItem;
struct ChatListState;

namespace desktop {

// Opens the chat list row after (before) the selected one, pinned rows first,
// wrapping around at the ends; with no row selected, the first (last) row.
// An empty chat list changes nothing. The tab and the panel stay.
void selectNextChat(AppContainer &c);
void selectPreviousChat(AppContainer &c);
// The row selectNextChat (step +1) or selectPreviousChat (step -1) opens.
std::optional<ChatItem> neighbourChat(const ChatListState &list, const std::optional<QString> &selectedId, int step);

} // namespace desktop
} // namespace lirune
