#pragma once

// How a send of MessageListNotifier ends: the optimistic item turns failed or
// takes the server's identity, in the list while it exists, else in the store
// alone. Included by the notifier's own .cpp files only.
#include "features/chat/providers/message_list_notifier.h"

#include <QPointer>
#include <functional>

namespace lirune {

struct MessageListNotifier::SendSettler {
    QPointer<MessageListNotifier> list;
    MessageItem item; // the optimistic item as it was shown

    void markFailed() const {
        if (list) list->_updateMessageStatus(item.id, MessageStatus::failed);
        else _saveMessagesToLocal({item.copyWith({.status = MessageStatus::failed})});
    }

    void reconcile(const QString &serverId, const std::function<MessageItem(const MessageItem &)> &update) const {
        if (list) list->_reconcileSentMessage(item.id, serverId, update);
        else _persistMessageUpdate(item.id, update(item).copyWith({.id = serverId, .clientMsgId = item.id}));
    }
};

} // namespace lirune
