#include "features/call/widgets/call_peer_avatar.h"

#include "features/chat/providers/known_user_uuid.h"
#include "shared/widgets/avatar_color_id.h"

namespace lirune {

AvatarSpec callPeerAvatar(const CallInfo &info, const AppContainer *container) {
    AvatarSpec spec;
    spec.name = info.peerName;
    spec.imageUrl = info.peerAvatar.value_or(QString());
    spec.colorId = AvatarColorId::ofUser(knownUserUuid(container, info.peerUserId), info.peerUserId);
    return spec;
}

} // namespace lirune
