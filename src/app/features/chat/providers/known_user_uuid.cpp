/*
 * Searches the loaded contacts and then the private chats, and returns the first uuid found.
 * Contacts win when both know the user.
 */
#include "features/chat/providers/known_user_uuid.h"

#include "features/chat/providers/chat_list_notifier.h"
#include "shared/providers/contact_list_notifier.h"

namespace lirune {

std::optional<QString> knownUserUuid(const AppContainer *container, const QString &userId) {
    if (!container || userId.isEmpty()) return std::nullopt;
    if (const auto contacts = container->peek(contactListProvider))
        for (const ContactItem &c : contacts->state()) {
            // A contact read back from the store carries its id as the uuid:
            // no uuid known yet.
            if (!c.uuid || c.uuid->isEmpty() || *c.uuid == c.id) continue;
            // The given id may already be a uuid; it then matches itself and comes back unchanged.
            if (c.id == userId || *c.uuid == userId) return c.uuid;
        }
    if (const auto chats = container->peek(chatListProvider))
        for (const ChatItem &row : chats->state().allChats()) {
            // Only private chats have a single user as their target, so rows of other types are
            // passed over.
            if (row.type != ChatItemType::private_ || !row.targetUuid || row.targetUuid->isEmpty()) continue;
            if (row.targetId == userId || *row.targetUuid == userId) return row.targetUuid;
        }
    return std::nullopt;
}

} // namespace lirune
