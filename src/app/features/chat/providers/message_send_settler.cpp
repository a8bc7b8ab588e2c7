/*
 * Carries a send from the request to its outcome: the item shown in advance is marked failed, or
 * is matched to the server's message and updated.
 */
#include "features/chat/providers/message_send_settler.h"

#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"

namespace lirune {

QCoro::Task<void> MessageListNotifier::SendSettler::send(std::shared_ptr<ChatService> chats, QString chatId,
                                                         MessageContent content, qint64 type,
                                                         MessageItemChanges changes) const {
    const SendSettler self = *this; // the caller's copy may not outlive the wait
    // The local item's id goes out as the client id, and reconcile later finds the item by that
    // same id.
    const ApiResponse<Message> answer = co_await chats->sendMessage(chatId, self.item.id, std::move(content), type);
    if (answer.code != 0 || !answer.data) {
        self.markFailed();
        co_return;
    }
    changes.status = MessageStatus::sent;
    changes.seq = answer.data->seq;
    // The changes are captured by value, so the update owns its data.
    self.reconcile(answer.data->msgId, [changes](const MessageItem &m) { return m.copyWith(changes); });
}

} // namespace lirune
