#pragma once

#include <QString>
#include <optional>

namespace lirune {

// Which id picks a placeholder's colour, so that one person or one chat has
// the same colour on every screen: a person is coloured by the uuid (the
// numeric id only where no uuid is known), a private chat is drawn as its
// peer, a group or channel by its chat id.
struct AvatarColorId {
    static QString ofUser(const std::optional<QString> &uuid, const QString &numericId);
    static QString ofChat(bool isPrivate, const QString &chatId, const std::optional<QString> &peerUuid,
                          const std::optional<QString> &peerNumericId);
};

} // namespace lirune
