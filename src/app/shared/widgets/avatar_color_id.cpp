/*
 * Falls through a chain of ids, skipping empty ones: a private chat passes its peer to ofUser and
 * uses its own chat id when that yields nothing.
 */
#include "shared/widgets/avatar_color_id.h"

namespace lirune {

QString AvatarColorId::ofUser(const std::optional<QString> &uuid, const QString &numericId) {
    return uuid && !uuid->isEmpty() ? *uuid : numericId;
}

QString AvatarColorId::ofChat(bool isPrivate, const QString &chatId, const std::optional<QString> &peerUuid,
                              const std::optional<QString> &peerNumericId) {
    if (!isPrivate) return chatId;
    const QString peer = ofUser(peerUuid, peerNumericId.value_or(QString()));
    return peer.isEmpty() ? chatId : peer;
}

} // namespace lirune
