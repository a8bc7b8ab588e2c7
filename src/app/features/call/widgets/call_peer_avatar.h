#pragma once

#include "core/services/call/call_models.h"
#include "shared/widgets/avatar_painter.h"

namespace lirune {

class AppContainer;

// The other party's avatar as the call views draw it. The call knows the
// peer by the numeric id; the placeholder takes the peer's uuid from the
// contacts or chats loaded in `container`, so the peer has the colour of
// every other screen.
AvatarSpec callPeerAvatar(const CallInfo &info, const AppContainer *container);

} // namespace lirune
