// The single-chat operations of the chat list: create, join, leave, hide,
// delete, the optimistic toggles and marking read.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/websocket_service.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "features/chat/providers/chat_list_notifier.h"

#include <QPointer>

#include <exception>

namespace lirune {

namespace {

// The switch has no default, so the compiler can warn when ChatType gains a value. Until such a
// value gets its own case it leaves the switch and is listed as a channel, like ChatType::channel
// itself.
ChatItemType itemTypeOf(ChatType type) {
    switch (type) {
    case ChatType::private_: return ChatItemType::private_;
    case ChatType::group: return ChatItemType::group;
    case ChatType::channel: break;
    }
    return ChatItemType::channel;
}

// The chat's stored messages, then its stored record, in one transaction.
void deleteChatRecords(WriteTxn &t, const QString &chatId) {
    t.messageModels().deleteWhere(Query<MessageModel>().filter(MessageModelQueryFilter::chatIdEqualTo(chatId)));
    t.chatModels().deleteWhere(Query<ChatModel>().filter(ChatModelQueryFilter::idEqualTo(chatId)));
}

// The code of a toggle's answer. The new state it carries is not used, so an
// accepted answer whose state cannot be read still counts as accepted.
template <typename T>
QCoro::Task<qint64> toggleCode(QCoro::Task<ApiResponse<T>> call) {
    // Only an unreadable answer is turned into a code here; any other exception passes on to the
    // coroutine that awaits this one.
    try {
        const ApiResponse<T> r = co_await std::move(call);
        co_return r.code;
    } catch (const JsonReadError &e) {
        LOG_LINE("Chat", QStringLiteral("Toggle answer unreadable: ") + QString::fromUtf8(e.what()));
        // 0 is the code _toggleRow takes as accepted, so the optimistic row stays as shown.
        co_return 0;
    }
}

} // namespace

// ---------------------------------------------------------------- creating

QCoro::Task<std::optional<ChatItem>> ChatListNotifier::createPrivateChatFromServer(QString peerUserId,
                                                                                  QString displayName,
                                                                                  std::optional<QString> avatar) {
    // A peer who already has a private row costs no request and no new subscription: the row the
    // list holds is the answer.
    if (std::optional<ChatItem> existing = _findPrivateChatByTargetUserId(peerUserId)) co_return existing;
    // The chat exists on the server once it answers: even when the list was
    // disposed meanwhile (the notifier may be gone), the caller gets the row
    // and the WebSocket the subscription; only the list is left alone.
    QPointer<ChatListNotifier> self(this);
    // This copy and the one of the chat service are taken before the await, because afterwards the
    // members can be reached only while self is not null.
    const std::shared_ptr<WebSocketService> ws = _wsService;
    CreateChatOptions options;
    options.memberIds = QStringList{peerUserId};
    auto service = _chatService;
    const ApiResponse<Chat> r = co_await service->createChat(ChatType::private_, std::move(options));
    // An answer with code 0 but no data also ends here, since without the uuid there is no row to
    // build.
    if (r.code != 0 || !r.data) co_return std::nullopt;
    const QString chatId = r.data->uuid;
    // The lookup by chat id comes after the await because the list may have gained this chat
    // meanwhile. A row found here is returned as it is, which avoids a second row of the same id.
    std::optional<ChatItem> row = self ? self->_findChatById(chatId) : std::nullopt;
    if (!row) {
        ChatItem item;
        item.id = chatId;
        item.name = displayName;
        item.avatar = avatar;
        item.type = ChatItemType::private_;
        item.createdAt = r.data->createdAt;
        // A hyphen marks the peer id as a uuid: "ab12-cd34" goes to targetUuid, while "1024" goes
        // to targetId. Just one of the two fields is set.
        if (peerUserId.contains(QLatin1Char('-'))) item.targetUuid = peerUserId;
        else item.targetId = peerUserId;
        // Two different states are tested: self is null once the notifier is destroyed, while
        // _isDisposed covers one that still exists but must no longer change its list.
        if (self && !self->_isDisposed) self->_putFirstInRegular(item);
        row = item;
    }
    ws->subscribeChats({chatId});
    co_return row;
}

QCoro::Task<std::optional<ChatItem>> ChatListNotifier::createGroupFromServer(QString name, QStringList memberIds,
                                                                            std::optional<QString> avatar,
                                                                            bool isPublic,
                                                                            std::shared_ptr<QString> refusal) {
    CreateChatOptions options;
    options.name = name;
    options.memberIds = memberIds;
    options.avatar = avatar;
    options.isPublic = isPublic;
    // A draft of the row, with only what the caller knows. _createRoom adds the id and the times
    // once the server has answered, so the draft must not reach the list before that. The avatar
    // goes into the options alone, because _createRoom takes the row's avatar from the answer.
    ChatItem row;
    row.name = name;
    row.lastMessage = QStringLiteral("群组已创建");
    row.type = ChatItemType::group;
    row.members = memberIds;
    co_return co_await _createRoom(ChatType::group, std::move(options), std::move(row), std::move(refusal));
}

QCoro::Task<std::optional<ChatItem>> ChatListNotifier::createChannelFromServer(QString name,
                                                                              std::optional<QString> description,
                                                                              std::optional<QString> avatar,
                                                                              bool isPublic,
                                                                              std::shared_ptr<QString> refusal) {
    // Follows the same path as a group, but names no member ids in the request and carries a
    // description in both the options and the draft row.
    CreateChatOptions options;
    options.name = name;
    options.description = description;
    options.avatar = avatar;
    options.isPublic = isPublic;
    ChatItem row;
    row.name = name;
    row.lastMessage = QStringLiteral("频道已创建");
    row.type = ChatItemType::channel;
    row.members = QStringList{QStringLiteral("me")}; // one member until the server says more
    row.description = description;
    co_return co_await _createRoom(ChatType::channel, std::move(options), std::move(row), std::move(refusal));
}

QCoro::Task<std::optional<ChatItem>> ChatListNotifier::_createRoom(ChatType type, CreateChatOptions options,
                                                                  ChatItem row, std::shared_ptr<QString> refusal) {
    // As for a private chat: a disposed list gets no row, the caller does.
    QPointer<ChatListNotifier> self(this);
    const std::shared_ptr<WebSocketService> ws = _wsService;
    auto service = _chatService;
    const ApiResponse<Chat> r = co_await service->createChat(type, std::move(options));
    if (r.code != 0 || !r.data) {
        // The string is shared with the caller, so it can still be written after a long wait. It
        // is also filled when the code is 0 but the data is missing, and stays untouched on
        // success.
        if (refusal) *refusal = r.message;
        co_return std::nullopt;
    }
    row.id = r.data->uuid;
    row.name = r.data->name.value_or(row.name); // the given name when the answer has none
    row.avatar = r.data->avatar;                // the server's, not the argument
    // The time the answer arrived by the scheduler's clock; the server's own creation time goes to
    // createdAt.
    row.lastMessageTime = scheduler().now();
    row.createdAt = r.data->createdAt;
    if (self && !self->_isDisposed) self->_putFirstInRegular(row);
    ws->subscribeChats({row.id});
    co_return row;
}

// ---------------------------------------------------------------- joining, leaving, hiding, deleting

QCoro::Task<JoinChatResult> ChatListNotifier::joinChatFromServer(QString chatId) {
    auto alive = _lifetime.guard();
    auto service = _chatService;
    const ApiResponse<Json> r = co_await service->joinChat(chatId);
    // The default result has success false and no error, which sets a list disposed during the
    // wait apart from a refusal, where error holds the server's message.
    if (!alive) co_return JoinChatResult{};
    if (r.code != 0) co_return JoinChatResult{false, r.message, false, std::nullopt};
    JoinChatResult result;
    result.success = true;
    if (r.data && r.data->is_object()) {
        const auto approval = r.data->find("requires_approval");
        // Only a JSON boolean true counts. A missing member, the number 1 or the text "true" all
        // leave requiresApproval false, and the chat is then added below.
        result.requiresApproval = approval != r.data->end() && approval->is_boolean() && approval->get<bool>();
        const auto message = r.data->find("message");
        if (message != r.data->end() && message->is_string())
            result.message = QString::fromStdString(message->get<std::string>());
    }
    if (!result.requiresApproval) {
        // The row is built from this second request, as the join answer is read only for the
        // approval flag and the message. If it is refused, the join still counts as successful and
        // the refresh below can bring the row.
        const ApiResponse<Chat> chat = co_await service->getChat(chatId);
        if (!alive) co_return JoinChatResult{};
        // The list is searched only now, after both awaits, since a push or a reload may have
        // added the chat in the meantime.
        if (chat.code == 0 && chat.data && !_findChatById(chatId)) {
            ChatItem item;
            item.id = chatId;
            item.name = chat.data->name.value_or(QStringLiteral("未知"));
            item.avatar = chat.data->avatar;
            item.type = itemTypeOf(chat.data->type);
            item.lastMessageTime = scheduler().now();
            item.createdAt = chat.data->createdAt;
            _putFirstInRegular(item);
            LOG_LINE("Chat", QStringLiteral("Added joined chat to list: ") + item.name);
        }
        // A QCoro task starts running when it is called and goes on after its handle is dropped,
        // so the caller gets the result without waiting for the reload.
        refresh(); // not awaited
    }
    co_return result;
}

QCoro::Task<LeaveChatResult> ChatListNotifier::leaveChatFromServer(QString chatId) {
    auto alive = _lifetime.guard();
    auto service = _chatService;
    const ApiResponse<Json> r = co_await service->leaveChat(chatId);
    // The guard must be tested before _removeRows, which works on members of the notifier.
    if (!alive) co_return LeaveChatResult{};
    if (r.code != 0) co_return LeaveChatResult{false, r.message};
    _removeRows(chatId);
    co_return LeaveChatResult{true, std::nullopt};
}

QCoro::Task<bool> ChatListNotifier::hideChatFromServer(QString chatId) {
    auto alive = _lifetime.guard();
    auto service = _chatService;
    const ApiResponse<Json> r = co_await service->hideChat(chatId);
    // False covers both a refusal and a list disposed during the wait; in either case the rows are
    // left alone.
    if (!alive || r.code != 0) co_return false;
    _removeRows(chatId);
    co_return true;
}

QCoro::Task<void> ChatListNotifier::deleteChat(QString chatId) {
    if (_isDisposed) co_return;
    auto service = _chatService; // kept by this frame: the notifier may go meanwhile
    // The last use of the notifier in this coroutine. What follows works with the local service
    // pointer, the id and the database, which is why no lifetime guard is taken here.
    _removeRows(chatId);
    auto removal = localDatabase().writeTxn(&deleteChatRecords, chatId);
    // A failed removal is only logged; the row stays out of the list and the hide request is still
    // sent.
    const DbResult<void> stored = co_await removal;
    if (stored.ok()) LOG_LINE("ChatProvider", QStringLiteral("已清空聊天 ") + chatId + QStringLiteral(" 的本地记录"));
    else LOG_LINE("ChatProvider", QStringLiteral("删除本地消息失败: ") + stored.error());
    try {
        co_await service->hideChat(chatId); // its answer changes nothing here
    } catch (const std::exception &e) {
        LOG_LINE("ChatProvider", QStringLiteral("通知后端隐藏聊天失败: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- optimistic toggles

QCoro::Task<void> ChatListNotifier::_toggleRow(ChatItem before, ChatItem changed, bool placeFirst, ToggleCall call) {
    auto alive = _lifetime.guard();
    // A pin moves the row first in the list it belongs to now, its revert
    // back first in the list it came from; the other toggles stay in place.
    const auto show = [this, placeFirst](const ChatItem &row) {
        // The true takes the row out of the other section as well. Pinning a regular row puts it
        // first among the pinned rows and removes it from the regular ones; a refusal does the
        // reverse with `before`, whose isPinned is false.
        if (placeFirst) _placeFirst(row, true);
        else updateChat(row);
    };
    // Shown before the request is started, so the user sees the change without waiting for the
    // network.
    show(changed);
    auto request = call(_chatService, before.id);
    const qint64 code = co_await request;
    // The guard comes first because show captures this and may not run once the notifier is gone.
    // Any code other than 0 brings the former row back.
    if (!alive || code == 0) co_return;
    show(before);
}

namespace {
// These three share the signature of ToggleCall, so _toggleRow can take any of them as a plain
// function pointer. The service calls may answer with different data types; toggleCode deduces
// each and reduces it to the code.
QCoro::Task<qint64> pinCall(std::shared_ptr<ChatService> s, QString id) { return toggleCode(s->togglePin(id)); }
QCoro::Task<qint64> muteCall(std::shared_ptr<ChatService> s, QString id) { return toggleCode(s->toggleMuteChat(id)); }
QCoro::Task<qint64> unreadCall(std::shared_ptr<ChatService> s, QString id) { return toggleCode(s->toggleUnread(id)); }
} // namespace

QCoro::Task<void> ChatListNotifier::togglePin(QString chatId) {
    const std::optional<ChatItem> before = _findChatById(chatId);
    if (_isDisposed || !before) co_return;
    // `before` stays unchanged beside the new row, as _toggleRow needs both: one to show now, the
    // other to restore.
    const ChatItem changed = before->copyWith({.isPinned = !before->isPinned});
    auto toggling = _toggleRow(*before, changed, true, &pinCall); // no stored change: the next load brings it
    co_await toggling;
}

QCoro::Task<void> ChatListNotifier::toggleMute(QString chatId) {
    const std::optional<ChatItem> before = _findChatById(chatId);
    if (_isDisposed || !before) co_return;
    const ChatItem changed = before->copyWith({.isMuted = !before->isMuted});
    // With placeFirst false the row goes through updateChat, which also stores it, so both the
    // change and a later revert reach the local store.
    auto toggling = _toggleRow(*before, changed, false, &muteCall);
    co_await toggling;
}

QCoro::Task<void> ChatListNotifier::toggleUnread(QString chatId) {
    const std::optional<ChatItem> before = _findChatById(chatId);
    if (_isDisposed || !before) co_return;
    // Any count other than 0 becomes 0, and 0 becomes 1: a row with 5 unread shows 0, and a
    // refusal brings the 5 back from `before`. The server is sent only the chat id, not the count.
    const ChatItem changed = before->copyWith({.unreadCount = before->unreadCount == 0 ? 1 : 0});
    auto toggling = _toggleRow(*before, changed, false, &unreadCall);
    co_await toggling;
}

namespace {
// A free coroutine with its arguments by value: nobody awaits it, so its frame must own the
// service and the id, which may outlive the notifier and the string behind markAsRead's reference.
QCoro::Task<void> reportRead(std::shared_ptr<ChatService> service, QString chatId) {
    // With no awaiting caller, a failure has to be caught and logged here or it would go
    // unnoticed.
    try {
        co_await service->markAsRead(chatId); // a refusal changes nothing here
    } catch (const std::exception &e) {
        LOG_LINE("Chat", QStringLiteral("markAsRead backend failed: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

void ChatListNotifier::markAsRead(const QString &chatId) {
    if (_isDisposed) return;
    const std::optional<ChatItem> row = _findChatById(chatId);
    if (!row || row->unreadCount <= 0) return;
    // Clearing the count before the request also makes repeated calls cheap: the next one finds 0
    // and returns above without sending anything. The count is not restored when the request
    // fails.
    updateChat(row->copyWith({.unreadCount = 0}));
    reportRead(_chatService, chatId);
}

} // namespace lirune
