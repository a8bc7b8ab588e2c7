/*
 * Listens for the local database being replaced and then refills the chat list and reloads the
 * message lists the container holds at that moment.
 */
#include "features/chat/providers/store_refill.h"

#include "core/log/log.h"
#include "core/services/storage/local_database.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_provider.h"

namespace lirune {

const Provider<StoreRefill> storeRefillProvider{"storeRefillProvider",
                                                [](AppContainer &c) { return std::make_shared<StoreRefill>(c); }};

StoreRefill::StoreRefill(AppContainer &container) {
    AppContainer *c = &container;
    _replaced = localDatabase().onReplaced([c] {
        LOG_LINE("DB", QStringLiteral("Reloading what the pages show"));
        // Without a chat list in the container this step is skipped, and the message lists still
        // reload.
        if (auto chats = c->peek(chatListProvider)) chats->refill();
        for (const auto &list : c->members(messageListProvider)) list->loadMessages();
    });
}

} // namespace lirune
