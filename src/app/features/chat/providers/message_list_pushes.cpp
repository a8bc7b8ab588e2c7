// The WebSocket pushes of MessageListNotifier and its catch-up after every
// reconnect, plus the thumbnail prefetch of a loaded page.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "core/services/api/websocket_service.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/wallet/widgets/wallet_bubble_refresh_notifier.h"

#include <QPointer>
#include <algorithm>

namespace lirune {

namespace {

// A "msg_seq": an integer, or anything whose text form is a decimal integer; else 0.
qint64 readSeq(const Json &value) {
    // Integers are taken directly. A string is parsed as it stands and another value through its
    // dumped form: "42" and 42 both give 42, while 12.5, null and "abc" fail the decimal parse and
    // give 0. Callers can treat 0 as "no usable seq", since _markMessagesAsRead rejects it.
    if (value.is_number_integer()) return value.get<qint64>();
    const QString text = value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump());
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

// Builds the handlers first and registers them afterwards, so the members are filled even when
// there is no service to register with. The handlers capture this, which is why the methods they
// lead to begin with a _disposed check.
void MessageListNotifier::_setupWebSocketHandlers() {
    _newMessageHandler = makeWSHandler([this](const Json &f) { _onNewMessage(f); });
    _messageRevokedHandler = makeWSHandler([this](const Json &f) { _onMessageRevoked(f); });
    _readReceiptHandler = makeWSHandler([this](const Json &f) { _onReadReceipt(f); });
    _reactionHandler = makeWSHandler([this](const Json &f) { handleReactionEvent(f); });
    _messageEditedHandler = makeWSHandler([this](const Json &f) { _handleMessageEdited(f); });
    // The reconnect frame carries nothing that is used here. The starting point of the catch-up
    // comes from the list itself, in _deltaSyncAfterReconnect.
    _reconnectedHandler = makeWSHandler([this](const Json &) {
        if (_disposed) return;
        LOG_LINE("Message", QStringLiteral("Reconnected, starting delta sync for chat ") + _chatId);
        // The task is not awaited: the handler returns at the first suspension and the sync goes
        // on by itself, so it has to handle its own errors and the end of the notifier.
        _deltaSyncAfterReconnect();
    });
    if (!_wsService) return;
    _wsService->registerHandler(QStringLiteral("new_message"), _newMessageHandler);
    _wsService->registerHandler(QStringLiteral("message_revoked"), _messageRevokedHandler);
    // Two event names lead to the same handler, so receipts under either name are treated alike.
    _wsService->registerHandler(QStringLiteral("read"), _readReceiptHandler);
    _wsService->registerHandler(QStringLiteral("read_receipt"), _readReceiptHandler);
    _wsService->registerHandler(QStringLiteral("reaction"), _reactionHandler);
    _wsService->registerHandler(QStringLiteral("message_edited"), _messageEditedHandler);
    _wsService->registerHandler(QString::fromLatin1(WSHandlerRegistry::kReconnected), _reconnectedHandler);
}

// Filters a pushed message by chat and by local deletion, stores it, and then decides whether the
// list needs it. Storing and listing are separate decisions: a message can be saved without being
// added to the list.
void MessageListNotifier::_onNewMessage(const Json &frame) {
    if (_disposed) return;
    const Json *body = JsonReader(frame).object("message");
    if (!body) return;
    const Message message = Message::fromJson(*body);
    if (message.chatId != _chatId) return;
    // A message deleted on this device stays deleted, however often it is delivered.
    if (_getDeletedMessageIds().contains(message.msgId)) return;
    // Saved before the own-message test below, so an own message that is not added to the list
    // here still reaches the store.
    _saveMessagesToLocal({MessageItem::fromApiMessage(message, _currentUserUuid)});
    // An own text is normally in the list already, as the item sendTextMessage prepended under its
    // local id, and gets its server identity from the send answer. System notices and call records
    // are let through even when the current user is their sender.
    const bool own = message.senderId == _currentUserUuid;
    if (!own || message.type == MessageTypeCode::systemNotice || message.type == MessageTypeCode::callRecord)
        _addNewMessage(message);
    if (message.type == MessageTypeCode::systemNotice) _checkAndRefreshWalletBubbles(message);
}

// Puts the message in front of the present list and leaves duplicates and order to
// _reconcileMessages. A message delivered twice therefore goes through the same path as a new one.
void MessageListNotifier::_addNewMessage(const Message &message) {
    if (_disposed) return;
    const MessageItem item = MessageItem::fromApiMessage(message, _currentUserUuid);
    // Worked out before _publish, because afterwards the list would be expected to contain the
    // item itself. The test that item.clientMsgId is set matters: without it two items that both
    // lack a client id would compare equal and a new message would count as known.
    const bool known = std::any_of(_state.cbegin(), _state.cend(), [&](const MessageItem &m) {
        return m.id == item.id || (item.clientMsgId && m.clientMsgId == item.clientMsgId);
    });
    MessageItems merged;
    merged.reserve(_state.size() + 1);
    merged.append(item);
    merged.append(_state);
    _publish(_reconcileMessages(merged));
    // A read mark goes out while the chat is active and the message was not listed before, so a
    // repeated delivery does not send a second one.
    if (_isActive && !known) _chatService->markAsRead(_chatId, message.seq);
}

void MessageListNotifier::_onMessageRevoked(const Json &frame) {
    if (_disposed) return;
    const JsonReader r(frame);
    const auto msgId = r.textOrNull("msg_id");
    const auto chatId = r.textOrNull("chat_id");
    // Both ids must be present and the chat must be this one. An unknown message id is harmless,
    // as _markMessageAsRevoked then finds nothing to change.
    if (msgId && chatId && *chatId == _chatId) _markMessageAsRevoked(*msgId);
}

void MessageListNotifier::_onReadReceipt(const Json &frame) {
    if (_disposed) return;
    const JsonReader r(frame);
    // The current user's own receipt says nothing about whether others have read the messages sent
    // from here. A frame without a user_id differs from the current user and is still processed.
    if (r.textOrNull("user_id") == std::optional<QString>(_currentUserUuid)) return;
    const Json *seq = r.get("msg_seq");
    if (r.textOrNull("chat_id") != std::optional<QString>(_chatId) || !seq) return;
    // An unreadable msg_seq arrives as 0 and ends in the range check of _markMessagesAsRead.
    _markMessagesAsRead(readSeq(*seq));
}

// A receipt covers everything up to its seq, not one message. With seq 7, own messages with seq 3
// and 7 become read; one with seq 8 stays as it is, and so does an unsent one whose seq is still
// 0.
void MessageListNotifier::_markMessagesAsRead(qint64 seq) {
    if (_disposed || seq <= 0) return;
    const auto covered = [seq](const MessageItem &m) { return m.isMine && m.seq >= 1 && m.seq <= seq; };
    MessageItems next = _state;
    bool changed = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        // Looks through the const at() first and takes next[i] only for an item that really
        // changes, because the non-const access copies the chunk the item lies in.
        if (!covered(next.at(i)) || next.at(i).status == MessageStatus::read) continue;
        MessageItem &m = next[i];
        m = m.copyWith({.status = MessageStatus::read, .isRead = true});
        changed = true;
    }
    // A receipt that is repeated, or older than one already applied, changes nothing and so causes
    // neither a publish nor a write.
    if (!changed) return;
    _publish(std::move(next));
    // Collected from _state, since next has been moved away by now. This takes in the covered
    // messages that were already read as well as those just changed.
    QList<MessageItem> toStore;
    for (const MessageItem &m : _state)
        if (covered(m)) toStore.append(m);
    _saveMessagesToLocal(toStore);
}

// Needs the message, user, emoji and action; the user name may be missing and becomes empty. An
// action other than add or remove is ignored. The push may repeat a change that addReaction or
// removeReaction already applied, which the two local methods recognise and skip.
void MessageListNotifier::handleReactionEvent(const Json &frame) {
    if (_disposed) return;
    const JsonReader r(frame);
    if (r.textOrNull("chat_id") != std::optional<QString>(_chatId)) return;
    const auto msgId = r.textOrNull("msg_id");
    const auto userId = r.textOrNull("user_id");
    const auto userName = r.textOrNull("user_name");
    const auto emoji = r.textOrNull("emoji");
    const auto action = r.textOrNull("action");
    if (!msgId || !userId || !emoji || !action) return;
    if (*action == QLatin1String("add")) _addLocalReaction(*msgId, *emoji, *userId, userName.value_or(QString()));
    else if (*action == QLatin1String("remove")) _removeLocalReaction(*msgId, *emoji, *userId);
}

void MessageListNotifier::_handleMessageEdited(const Json &frame) {
    if (_disposed) return;
    const JsonReader r(frame);
    if (r.textOrNull("chat_id") != std::optional<QString>(_chatId)) return;
    const auto msgId = r.textOrNull("msg_id");
    const auto content = r.textOrNull("new_content");
    // The frame supplies the id and the text; the edit time is the local clock's, set in
    // _applyEdit. An empty new_content that is present still counts as an edit.
    if (msgId && content) _applyEdit(*msgId, *content);
}

// Asks the server for what came after the highest known seq and merges the answer into the list.
// The notifier can be destroyed while a request is running, so after an await its members are
// touched only once self has been tested.
QCoro::Task<void> MessageListNotifier::_deltaSyncAfterReconnect() {
    // A reconnect during a running sync is dropped rather than queued. The flag must therefore be
    // cleared on each way out where the notifier still exists, or later reconnects would sync
    // nothing.
    if (_disposed || _isSyncing) co_return;
    QPointer<MessageListNotifier> self(this);
    _isSyncing = true;
    try {
        qint64 lastSeq = 0;
        // Items without a server seq count as 0 and do not disturb the maximum: seqs 0, 41 and 40
        // give 41.
        for (const MessageItem &m : _state) lastSeq = std::max(lastSeq, m.seq);
        // With no positive seq there is no point to continue from, as with an empty list or one
        // that holds only unsent items, so the page is loaded in full.
        if (lastSeq <= 0) {
            LOG_LINE("Message", QStringLiteral("Delta sync: no seq yet, fallback to full load"));
            co_await loadMessages();
            if (self) _isSyncing = false;
            co_return;
        }
        LOG_LINE("Message", QStringLiteral("Delta sync: chatId=%1, lastSeq=%2").arg(_chatId).arg(lastSeq));
        const ApiResponse<QList<Message>> answer = co_await _chatService->syncMessages(_chatId, lastSeq);
        // Leaves without clearing _isSyncing, because the flag went away with the notifier.
        if (!self) co_return;
        if (!_disposed && answer.code == 0 && answer.data && !answer.data->isEmpty()) {
            // The server may deliver again what was deleted on this device, so the answer is
            // filtered in the same way as in _onNewMessage.
            const QSet<QString> deleted = _getDeletedMessageIds();
            QList<MessageItem> items;
            for (const Message &m : *answer.data) {
                MessageItem item = MessageItem::fromApiMessage(m, _currentUserUuid);
                if (!deleted.contains(item.id)) items.append(std::move(item));
            }
            if (!items.isEmpty()) {
                LOG_LINE("Message", QStringLiteral("Delta sync: got %1 new messages").arg(items.size()));
                // The ids are gathered before the publish below; afterwards the new items
                // themselves would look known and nothing would be stored or marked as read.
                QSet<QString> knownIds;
                QSet<QString> knownClientIds;
                for (const MessageItem &m : _state) {
                    knownIds.insert(m.id);
                    if (m.clientMsgId) knownClientIds.insert(*m.clientMsgId);
                }
                QList<MessageItem> fresh;
                for (const MessageItem &item : items) {
                    const bool known = knownIds.contains(item.id) || (item.clientMsgId && knownClientIds.contains(*item.clientMsgId));
                    if (!known) fresh.append(item);
                }
                // The whole answer is merged, including messages already listed, and stands in
                // front of the present items. _reconcileMessages gets both copies to settle.
                MessageItems merged = MessageItems::fromList(items);
                merged.append(_state);
                _publish(_reconcileMessages(merged));
                if (!fresh.isEmpty()) {
                    _saveMessagesToLocal(fresh);
                    if (_isActive) {
                        // One read mark serves the whole batch: fresh messages with seqs 42, 44
                        // and 43 send 44.
                        qint64 highest = 0;
                        for (const MessageItem &m : fresh) highest = std::max(highest, m.seq);
                        _chatService->markAsRead(_chatId, highest);
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("Delta sync error: ") + QString::fromUtf8(e.what()));
    }
    // Reached after a normal end and after a caught exception alike, so a failed sync does not
    // block the next one.
    if (self) _isSyncing = false;
}

void MessageListNotifier::_checkAndRefreshWalletBubbles(const Message &message) {
    // The phrases say: claimed the red packet, payment received, returned, declined, red packet
    // expired, transfer expired. They are matched anywhere in the text, so a name before or after
    // them does no harm.
    static const char *const kPhrases[] = {"领取了红包", "已收款", "已退还", "已拒绝", "红包已过期", "转账已过期"};
    try {
        QString text = message.content.text.value_or(QString());
        std::optional<QString> kind;
        // The content may be plain text or a JSON object. Text that begins with a brace but does
        // not parse to an object stays unchanged and is still searched for the phrases.
        if (text.startsWith(QLatin1Char('{'))) {
            const auto doc = parseJson(text);
            if (doc && doc->is_object()) {
                const auto textOf = [](const Json &v) { return v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump()); };
                // A null value counts as absent. The contains test must come first, because doc is
                // const and a missing key may not be read from it with the index operator.
                const auto present = [&](const char *key) { return doc->contains(key) && !(*doc)[key].is_null(); };
                if (present("text")) text = textOf((*doc)["text"]);
                else if (present("content")) text = textOf((*doc)["content"]);
                if (present("type") && (*doc)["type"].is_string()) kind = fromStd((*doc)["type"].get<std::string>());
            }
        }
        bool refresh = false;
        // The type decides first and needs no phrase: "red_packet_expired" would match by its
        // beginning. With another type, or none, the phrases are tried.
        if (kind && (kind->startsWith(QLatin1String("red_packet")) || kind->startsWith(QLatin1String("transfer")))) {
            refresh = true;
        } else {
            for (const char *phrase : kPhrases)
                if (text.contains(QString::fromUtf8(phrase))) refresh = true;
        }
        if (!refresh) return;
        LOG_LINE("Message", QStringLiteral("Wallet status change detected, refreshing bubbles"));
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("_checkAndRefreshWalletBubbles error: ") + QString::fromUtf8(e.what()));
    }
}

// ---- Thumbnail prefetch

namespace {

// Into the chat image cache the bubbles read from, as narrow as they keep
// it; a failure only costs the bubble a later download.
QCoro::Task<void> prefetchOne(QString url) {
    // The url is a parameter by value, so the coroutine keeps its own copy while the download
    // runs, even after the timer callback that started it has returned.
    const std::optional<QString> file =
        co_await ChatImageCacheManager::_instance().getImageFileWithin(url, ChatImageCacheManager::kMaxPictureWidth);
    if (!file) LOG_LINE("Message", QStringLiteral("Failed to prefetch image: download failed"));
}

} // namespace

void MessageListNotifier::_prefetchMediaThumbnails(QList<MessageItem> items) {
    // Shortly after the page, one download every gap. The timers are the
    // notifier's own: its end takes the prefetches not yet started with it.
    qint64 at = kPrefetchDelayMs;
    // Counts scheduled downloads, not items looked at. Texts and items without a usable address
    // use up neither the count nor a gap: the first download starts after kPrefetchDelayMs, the
    // second kPrefetchGapMs later, whatever lies between them in the page.
    int planned = 0;
    for (const MessageItem &item : items) {
        if (planned >= kPrefetchCount) break;
        std::optional<QString> url;
        // An image is fetched from its own media address, a video through its thumbnail, so the
        // video itself is not downloaded here.
        if (item.type == MessageItemType::image) url = item.mediaUrl;
        else if (item.type == MessageItemType::video) url = item.thumbnail;
        if (!url || url->isEmpty()) continue;
        const QString absolute = ApiConfig::getMediaUrl(*url);
        if (absolute.isEmpty()) continue;
        _later(at, [absolute] { prefetchOne(absolute); });
        at += kPrefetchGapMs;
        ++planned;
    }
}

} // namespace lirune
