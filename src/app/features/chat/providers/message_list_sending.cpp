// Text sends, the identity swap of sent messages, edits, forwards, recalls
// and reactions of MessageListNotifier.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/offline_message_queue.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_send_settler.h"

#include <QPointer>

namespace lirune {

namespace {

// The entry carries the local id as its own id. _onQueueSettled later uses that id to find the
// list item again, so the two must stay equal.
OfflineMessage offlineEntry(const QString &localId, const QString &chatId, const QString &text,
                            const QuotedReplyPtr &replyTo) {
    OfflineMessage entry;
    entry.id = localId;
    entry.chatId = chatId;
    entry.type = OfflineMessageType::text;
    entry.content = text;
    entry.createdAt = scheduler().now();
    entry.retryCount = 0;
    if (replyTo) entry.replyTo = OfflineReply{replyTo->msgId, replyTo->senderName, replyTo->content};
    return entry;
}

} // namespace

// Shows and stores the item first, then either queues it or sends it at once. The parameters are
// taken by value because the coroutine outlives the call that started it, and the caller's strings
// may be gone when it resumes.
QCoro::Task<void> MessageListNotifier::sendTextMessage(QString text, QuotedReplyPtr replyTo) {
    // Asked once, before the item is made. The path chosen here holds for the whole send; a
    // connection lost afterwards shows up as a failed request.
    const bool online = OfflineMessageQueue::instance().isOnline();

    MessageItem item = _optimisticItem(MessageItemType::text);
    item.content = text;
    item.replyTo = replyTo;
    // What is needed after the await is copied into locals, because the notifier may be gone by
    // then. The local id is also the client message id of the request, which ties the answer, the
    // pushes and the queue entry to this item.
    const QString localId = item.id;
    const QString chatId = _chatId;
    const auto chatService = _chatService;
    _prepend(item);
    _saveMessagesToLocal({item});

    if (!online) {
        // Nothing is settled here: the item keeps its optimistic status until the queue reports
        // the outcome to _onQueueSettled.
        co_await OfflineMessageQueue::instance().enqueue(offlineEntry(localId, chatId, text, replyTo));
        LOG_LINE("Message", QStringLiteral("Offline, queued text message: ") + localId);
        co_return;
    }

    QPointer<MessageListNotifier> self(this);
    // On disk before the request leaves: a process that dies while the
    // request is on its way sends the text again at its next start, under
    // the same client_msg_id.
    OfflineMessageQueue::instance().beginSending(offlineEntry(localId, chatId, text, replyTo));
    // Stays empty after an exception, after a code other than 0 and after an answer without data,
    // so the three cases share the failure path below.
    std::optional<Message> sent;
    try {
        std::optional<ReplyInfo> wireReply;
        if (replyTo) wireReply = ReplyInfo{replyTo->msgId, QString(), replyTo->senderName, replyTo->content};
        MessageContent content;
        content.text = text;
        const ApiResponse<Message> answer =
            co_await chatService->sendMessage(chatId, localId, std::move(content), 1, std::move(wireReply));
        if (answer.code == 0 && answer.data) sent = answer.data;
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("Send text error: ") + QString::fromUtf8(e.what()));
    }

    if (!sent) {
        SendSettler{self, item}.markFailed();
        OfflineMessageQueue::instance().finishSending(localId, false); // the queue tries it again
        co_return;
    }
    // The queue entry is closed whether or not the list still exists; left open, the text would
    // count as unsent and go out again.
    OfflineMessageQueue::instance().finishSending(localId, true);
    if (self) {
        self->_updateLocalMessage(localId, sent->msgId, sent->createdAt, sent->seq);
    } else {
        // The list is gone; the store still learns the server's identity.
        _persistMessageUpdate(localId, item.copyWith({.id = sent->msgId, .clientMsgId = localId,
                                                      .status = MessageStatus::sent,
                                                      .createdAt = sent->createdAt, .seq = sent->seq}));
    }
}

// ---- Identity swap and marks

void MessageListNotifier::_updateLocalMessage(const QString &localId, const QString &serverId, Timestamp serverTime,
                                              qint64 serverSeq) {
    // Gives the item its server id while keeping the local id as clientMsgId, so later lookups by
    // either id still find it. Items are rebuilt in one pass and keep their order. Running it
    // again with the same answer finds the item by its server id and gives the same result.
    MessageItems next;
    next.reserve(_state.size());
    std::optional<MessageItem> replaced;
    QList<MessageItem> repointed;
    for (const MessageItem &m : _state) {
        // The same message can be listed twice, as the optimistic item and as a copy from the
        // server. For local id L and server id S, a list S, X, L becomes S, X: the first match
        // takes the new identity and the later one is dropped.
        const bool matches = m.id == localId || m.id == serverId || (m.clientMsgId && *m.clientMsgId == localId);
        if (matches) {
            if (replaced) continue; // a copy of the same message that reached the list first
            replaced = m.copyWith({.id = serverId, .clientMsgId = localId, .status = MessageStatus::sent,
                                   .createdAt = serverTime, .seq = serverSeq});
            next.append(*replaced);
        } else if (m.replyTo && m.replyTo->msgId == localId) {
            // A reply written before the answer came quotes the message by its local id. It is
            // pointed to the server id here, since no list item has the local id as its id after
            // the swap.
            MessageItem copy = m.copyWith({.replyTo = makeQuotedReply(serverId, m.replyTo->senderName, m.replyTo->content)});
            repointed.append(copy);
            next.append(std::move(copy));
        } else {
            next.append(m);
        }
    }
    _publish(std::move(next));
    // Stored under the local id, the key the item was saved with when it was first shown. If
    // nothing matched, nothing is written.
    if (replaced) _persistMessageUpdate(localId, *replaced);
    if (!repointed.isEmpty()) _saveMessagesToLocal(repointed);
}

// The identity swap for callers that shape the item themselves. It matches and drops copies as
// _updateLocalMessage does, but status, time and seq are whatever update leaves in the item.
void MessageListNotifier::_reconcileSentMessage(const QString &localId, const QString &serverId,
                                                const std::function<MessageItem(const MessageItem &)> &update) {
    MessageItems next;
    next.reserve(_state.size());
    std::optional<MessageItem> replaced;
    for (const MessageItem &m : _state) {
        const bool matches = m.id == localId || m.id == serverId || (m.clientMsgId && *m.clientMsgId == localId);
        if (!matches) {
            next.append(m);
            continue;
        }
        if (replaced) continue;
        // The ids are set after update has run, so update cannot replace them by mistake.
        replaced = update(m).copyWith({.id = serverId, .clientMsgId = localId});
        next.append(*replaced);
    }
    _publish(std::move(next));
    if (replaced) _persistMessageUpdate(localId, *replaced);
}

// Matches by the item's present id alone. A caller that holds a local id must therefore come
// before the identity swap, as the failure branch of _onQueueSettled does.
void MessageListNotifier::_updateMessageStatus(const QString &id, MessageStatus status) {
    MessageItems next = _state;
    QList<MessageItem> changed;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id) continue;
        MessageItem &m = next[i]; // copies only this item's chunk
        m = m.copyWith({.status = status});
        changed.append(m);
    }
    _publish(std::move(next));
    if (!changed.isEmpty()) _saveMessagesToLocal(changed);
}

// The item stays in the list and is flagged as deleted. One that already has the flag is skipped,
// so when both the server's answer to revokeMessage and the push arrive, the second changes
// nothing.
void MessageListNotifier::_markMessageAsRevoked(const QString &id) {
    if (_disposed) return;
    MessageItems next = _state;
    QList<MessageItem> changed;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id || next.at(i).isDeleted) continue;
        MessageItem &m = next[i];
        m = m.copyWith({.isDeleted = true});
        changed.append(m);
    }
    if (changed.isEmpty()) return;
    _publish(std::move(next));
    // Persisted one by one from the copies in changed, because next has been moved into the list.
    for (const MessageItem &m : changed) _persistMessageUpdate(m.id, m);
}

// A user has at most one reaction per emoji on a message. The same user adding the same emoji
// twice leaves one entry, while two different emojis give two. This makes a push that echoes an
// own reaction harmless.
void MessageListNotifier::_addLocalReaction(const QString &id, const QString &emoji, const QString &userId,
                                            const QString &userName) {
    if (_disposed) return;
    MessageItems next = _state;
    bool changed = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id) continue;
        MessageItem &m = next[i];
        const QList<MessageReaction> &current = m.reactionList();
        const bool present = std::any_of(current.begin(), current.end(), [&](const MessageReaction &r) {
            return r.userId == userId && r.emoji == emoji;
        });
        if (present) continue;
        // The present list is shared and const, so the change is made on a copy that the item then
        // takes over. The copy also has to come before m is assigned, because current refers to
        // the reactions of the old value.
        QList<MessageReaction> list = current;
        list.append(MessageReaction{emoji, userId, userName, scheduler().now()});
        m = m.copyWith({.reactions = std::make_shared<const QList<MessageReaction>>(std::move(list))});
        changed = true;
    }
    if (changed) _publish(std::move(next));
}

void MessageListNotifier::_removeLocalReaction(const QString &id, const QString &emoji, const QString &userId) {
    if (_disposed) return;
    MessageItems next = _state;
    bool changed = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id) continue;
        MessageItem &m = next[i];
        QList<MessageReaction> list = m.reactionList();
        // removeIf returns how many entries went. With none removed the item is left alone, so a
        // repeated removal does not publish.
        const qsizetype removed = list.removeIf([&](const MessageReaction &r) { return r.userId == userId && r.emoji == emoji; });
        if (removed == 0) continue;
        m = m.copyWith({.reactions = std::make_shared<const QList<MessageReaction>>(std::move(list))});
        changed = true;
    }
    if (changed) _publish(std::move(next));
}

// Serves both the answer to editMessage and the push. If both arrive, the second sets the same
// text again and moves editedAt to its own time. There is no _disposed check in here, so both
// callers make it first.
void MessageListNotifier::_applyEdit(const QString &id, const QString &content) {
    MessageItems next = _state;
    bool changed = false;
    const Timestamp now = scheduler().now();
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id) continue;
        MessageItem &m = next[i];
        m = m.copyWith({.content = content, .editedAt = now, .isEdited = true});
        changed = true;
    }
    if (changed) _publish(std::move(next));
}

// ---- Changes answered by the server

QCoro::Task<bool> MessageListNotifier::editMessage(QString messageId, QString newText) {
    // The server decides first and the list changes only after code 0, so a refused edit needs no
    // undoing. The result tells whether the server accepted, which is why it is true even when the
    // list has gone meanwhile.
    QPointer<MessageListNotifier> self(this);
    const ApiResponse<Json> answer = co_await _chatService->editMessage(_chatId, messageId, newText);
    if (answer.code != 0) co_return false;
    if (self && !_disposed) _applyEdit(messageId, newText);
    co_return true;
}

// Nothing of the notifier is used after the await, so no QPointer is needed. The forwarded message
// is not added to this list here, even if the target is this chat.
QCoro::Task<bool> MessageListNotifier::forwardMessage(QString messageId, QString targetChatId) {
    const ApiResponse<Message> answer = co_await _chatService->forwardMessage(_chatId, messageId, targetChatId);
    co_return answer.code == 0;
}

QCoro::Task<bool> MessageListNotifier::revokeMessage(QString messageId) {
    QPointer<MessageListNotifier> self(this);
    const ApiResponse<Json> answer = co_await _chatService->revokeMessage(_chatId, messageId);
    if (answer.code != 0) co_return false;
    // Testing self is enough, as _markMessageAsRevoked looks at _disposed itself. The two reaction
    // methods below rely on the same check in their local counterparts.
    if (self) _markMessageAsRevoked(messageId);
    co_return true;
}

QCoro::Task<bool> MessageListNotifier::addReaction(QString messageId, QString emoji, QString userName) {
    QPointer<MessageListNotifier> self(this);
    const ApiResponse<Json> answer = co_await _chatService->addReaction(_chatId, messageId, emoji);
    if (answer.code != 0) co_return false;
    // Entered under the current user's id, the same id the push is expected to carry, so that the
    // duplicate test in _addLocalReaction can recognise the echo.
    if (self) _addLocalReaction(messageId, emoji, _currentUserUuid, userName);
    co_return true;
}

QCoro::Task<bool> MessageListNotifier::removeReaction(QString messageId, QString emoji) {
    QPointer<MessageListNotifier> self(this);
    const ApiResponse<Json> answer = co_await _chatService->removeReaction(_chatId, messageId, emoji);
    if (answer.code != 0) co_return false;
    if (self) _removeLocalReaction(messageId, emoji, _currentUserUuid);
    co_return true;
}

// ---- Texts the offline queue settled later

void MessageListNotifier::_onQueueSettled(const OfflineMessage &entry, OfflineOutcome outcome, const Json &data) {
    // Outcomes for other chats can be reported here too and are left alone.
    if (entry.chatId != _chatId) return;
    // entry.id is the local id given in offlineEntry. An outcome other than failed is read as an
    // answer from the server and goes through the same identity swap as a direct send.
    if (outcome == OfflineOutcome::failed) {
        _updateMessageStatus(entry.id, MessageStatus::failed);
        return;
    }
    try {
        const JsonReader r(data);
        const QString serverId = r.text("msg_id");
        const auto createdAt = r.time("created_at");
        // Without a server id and a time the swap cannot be made, so the item keeps its local
        // identity and its present status.
        if (serverId.isEmpty() || !createdAt) return;
        _updateLocalMessage(entry.id, serverId, *createdAt, r.integer("seq"));
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("Queued send answer unreadable: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace lirune
