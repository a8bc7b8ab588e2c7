#pragma once

#include <functional>

namespace lirune {

class AppContainer;

namespace session {

// What the signed-in user's state is dropped by, registered by the state's
// owner where it defines it, so the session code needs to know no feature.
using Drop = std::function<void(AppContainer &)>;

// The steps of the end of a session (logout, another account signing in), in
// the order they run: the open lists first, then the socket's account data,
// the chats' details, the chat list and what hangs on its rows, the contacts,
// the wallet and the statuses its bubbles showed, the moments feed, and last
// the desktop selection (tab, open chat, panel).
enum class EndStep : int {
    messageLists,
    pinnedMessages,
    socketSession,
    chatDetails,
    chatMembers,
    muteStates,
    chatList,
    chatsById,
    contacts,
    wallet,
    walletStatuses,
    moments,
    desktopSelection,
};

// Runs `drop` at `step` of the end of every session. Made once, at static
// initialisation, beside what it drops.
struct EndOfSession {
    EndOfSession(EndStep step, Drop drop);
};

// Runs `drop` when the account whose settings are held in memory changes
// (sign-in of another account), so they are read again as the new account's.
struct AccountChange {
    explicit AccountChange(Drop drop);
};

// The drop that invalidates a provider or a whole family.
template <typename P>
Drop invalidating(const P &provider) {
    return [&provider](AppContainer &c) { c.invalidate(provider); };
}

// Runs every registered drop of the kind, in step order.
void endSession(AppContainer &container);
void changeAccount(AppContainer &container);

} // namespace session
} // namespace lirune
