#pragma once

// How a send of MessageListNotifier ends: the optimistic item turns failed or
// takes the server's identity, in the list while it exists, else in the store
// alone. Included by the notifier's own .cpp files only.
#include "features/chat/providers/message_list_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

namespace lirune {

class ChatService;
struct MessageContent;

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

    // Sends the message (client id = the item's id). A refusal, or an answer
    // without the message, marks the item failed; success gives it the
    // server's identity with `changes` applied, status sent and the server's seq.
    QCoro::Task<void> send(std::shared_ptr<ChatService> chats, QString chatId, MessageContent content, qint64 type,
                           MessageItemChanges changes) const;
};

} // namespace lirune
