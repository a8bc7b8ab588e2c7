// The chat list's WebSocket pushes: fifteen event types, and the two alerts of
// an incoming message (notification sound and system notification).
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/message.h"
#include "core/services/api/websocket_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/notification_sound_service.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/mute_status_provider.h"
#include "features/chat/utils/chat_texts.h"

#include <exception>

namespace lirune {

namespace {

// Used for the log lines only: an absent field is printed as the word null.
QString orNull(const std::optional<QString> &text) { return text.value_or(QStringLiteral("null")); }

// The switch has no default, so a compiler that checks enum switches can point here when a kind of
// chat is added. A value that matches no case falls through to the private message type.
NotificationType notificationTypeOf(ChatItemType type) {
    switch (type) {
    case ChatItemType::group: return NotificationType::groupMessage;
    case ChatItemType::channel: return NotificationType::channelMessage;
    case ChatItemType::private_: break;
    }
    return NotificationType::privateMessage;
}

} // namespace

// Registers one handler per event type. Old registrations are dropped first, so calling this again
// does not make a push run twice. The handlers capture `this`, so _cleanupHandlers() has to run
// before the notifier goes away.
void ChatListNotifier::_setupWebSocketHandlers() {
    _cleanupHandlers();
    const auto add = [this](const char *type, WSHandlerFn fn) {
        // The returned id is what _cleanupHandlers() later unregisters by; a handler added without
        // keeping its id would stay registered.
        _registeredHandlerIds.append(_wsService->registerHandler(QString::fromLatin1(type), std::move(fn)));
    };

    add("new_message", [this](const Json &frame) {
        const Json *message = JsonReader(frame).object("message");
        if (!message) return;
        _handleNewMessage(Message::fromJson(*message));
    });
    add("new_chat", [this](const Json &frame) { _handleNewChat(frame); });
    add("read", [](const Json &frame) {
        JsonReader(frame).textOrNull("chat_id"); // read marks belong to the open chat's message list
    });
    add("join_approved", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto chatId = r.textOrNull("chat_id");
        const auto name = r.textOrNull("name");
        LOG_LINE("Chat", QStringLiteral("Join request approved for chat: %1 (%2)").arg(orNull(chatId), orNull(name)));
        // The reload does not depend on the frame's fields, so it runs even when chat_id is
        // absent. Only discarding the detail needs the id.
        loadFromServer();
        if (chatId) _discardDetail(*chatId);
    });
    // Unlike an approval, a rejection asks for no reload: just the cached detail of the chat is
    // dropped.
    add("join_rejected", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto chatId = r.textOrNull("chat_id");
        const auto name = r.textOrNull("name");
        LOG_LINE("Chat", QStringLiteral("Join request rejected for chat: %1 (%2)").arg(orNull(chatId), orNull(name)));
        if (chatId) _discardDetail(*chatId);
    });
    add("chat_update", [this](const Json &frame) {
        const auto chatId = JsonReader(frame).textOrNull("chat_id");
        LOG_LINE("Chat", QStringLiteral("Chat updated: ") + orNull(chatId));
        // Detail and members are dropped before the load is asked for; without an id the list is
        // still reloaded.
        if (chatId) {
            _discardDetail(*chatId);
            _discardMembers(*chatId);
        }
        loadFromServer();
    });
    // The row is marked through markChatDissolved(), not removed, and no load is asked for.
    add("chat_dissolved", [this](const Json &frame) {
        const auto chatId = JsonReader(frame).textOrNull("chat_id");
        if (!chatId) return;
        LOG_LINE("Chat", QStringLiteral("Chat dissolved: ") + *chatId);
        markChatDissolved(*chatId);
        _discardDetail(*chatId);
    });
    add("user_status", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto userId = r.textOrNull("user_id");
        r.booleanOrNull("is_online"); // checked for its kind; presence is the contact list's
        if (!userId) return;
        // A status change touches only the detail of the private chat with that user. Nothing is
        // discarded when there is no such chat.
        if (const auto row = _findPrivateChatByTargetId(*userId)) _discardDetail(row->id);
    });
    add("message_edited", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto chatId = r.textOrNull("chat_id");
        const auto newContent = r.textOrNull("new_content");
        if (chatId && newContent) _handleMessageEdited(*chatId, *newContent);
    });
    add("message_revoked", [this](const Json &frame) {
        const auto chatId = JsonReader(frame).textOrNull("chat_id");
        LOG_LINE("Chat", QStringLiteral("Message revoked in chat: ") + orNull(chatId));
        // The frame's id goes to the log only. A row does not know which message its preview came
        // from, so the refresh runs for every revocation instead of comparing.
        silentRefresh();
    });
    add("member_mute_status_changed", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto chatId = r.textOrNull("chat_id");
        const auto userId = r.textOrNull("user_id");
        LOG_LINE("Chat", QStringLiteral("Member mute status changed: chatId=%1, userId=%2").arg(orNull(chatId), orNull(userId)));
        // The mute status is kept per pair of chat and user, so both ids are needed to name the
        // entry to invalidate.
        if (!chatId || !userId) return;
        _ref.invalidate(myMuteStatusProvider, MuteStatusKey{*chatId, *userId});
        _discardMembers(*chatId);
    });
    add("chat_permissions_updated", [this](const Json &frame) {
        const auto chatId = JsonReader(frame).textOrNull("chat_id");
        LOG_LINE("Chat", QStringLiteral("Chat permissions updated: chatId=") + orNull(chatId));
        if (chatId) _discardDetail(*chatId);
    });
    add("user_updated", [this](const Json &frame) {
        const auto userId = JsonReader(frame).textOrNull("user_id");
        if (!userId) return;
        LOG_LINE("Chat", QStringLiteral("User updated: ") + *userId);
        // The discard applies if a private chat with the user exists; the silent refresh after it
        // runs either way.
        if (const auto row = _findPrivateChatByTargetId(*userId)) _discardDetail(row->id);
        silentRefresh();
    });
    add("member_role_changed", [this](const Json &frame) {
        const auto chatId = JsonReader(frame).textOrNull("chat_id");
        LOG_LINE("Chat", QStringLiteral("Member role changed: chatId=") + orNull(chatId));
        if (!chatId) return;
        // Both the detail and the member list are discarded on a role change, while the rows of
        // the list stay as they are.
        _discardDetail(*chatId);
        _discardMembers(*chatId);
    });
    add("member_removed", [this](const Json &frame) {
        const JsonReader r(frame);
        const auto chatId = r.textOrNull("chat_id");
        const auto userId = r.textOrNull("user_id");
        if (!chatId) return;
        LOG_LINE("Chat", QStringLiteral("Member removed: chatId=%1, userId=%2").arg(*chatId, orNull(userId)));
        const std::optional<QString> me = _getCurrentNumericId();
        // `me` must be tested first: two empty optionals compare equal, so a frame without user_id
        // would otherwise remove the chat whenever the own numeric id is unknown.
        if (me && userId == me) {
            removeChat(*chatId); // the stored record stays for the next load to remove
            return;
        }
        _discardDetail(*chatId);
        _discardMembers(*chatId);
    });
}

// Clearing the ids afterwards makes a second call harmless, since it then has nothing to
// unregister. std::as_const keeps the loop from detaching the Qt list.
void ChatListNotifier::_cleanupHandlers() {
    for (const QString &id : std::as_const(_registeredHandlerIds)) _wsService->unregisterHandler(id);
    _registeredHandlerIds.clear();
}

// The provider is keyed by chat id, so the details of other chats stay cached.
void ChatListNotifier::_discardDetail(const QString &chatId) { _ref.invalidate(chatDetailProvider, chatId); }

void ChatListNotifier::_discardMembers(const QString &chatId) { _ref.invalidate(chatMembersProvider, chatId); }

// Updates the row of an incoming message, moves it to the top and then raises the alerts. The
// early returns matter: during a logout nothing is touched, and a chat without a row gets a load
// but no alert for this message.
void ChatListNotifier::_handleNewMessage(const Message &message) {
    if (_isDisposed || !_session()) return; // a logout is taking the list apart
    // `found` is a copy taken before the update. The alerts below therefore use the name, type and
    // mute flag the row had when the message came in.
    const std::optional<ChatItem> found = _findChatById(message.chatId);
    if (!found) {
        loadFromServer(); // the load brings the row with the server's preview
        return;
    }
    const MessagePreview preview = messagePreview(message);
    const std::optional<QString> me = _getCurrentUserId();
    // While the own user id is unknown, a message counts as somebody else's.
    const bool mine = me && message.senderId == *me;
    // With 3 unread, a message from another user in a chat that is not open makes 4. If that chat
    // is open, or the message is the user's own, the count stays 3.
    const bool counted = !mine && activeChatId != message.chatId;
    _moveToTop(found->copyWith({.lastMessage = preview.text,
                                .lastMessageTime = message.createdAt,
                                .unreadCount = counted ? found->unreadCount + 1 : found->unreadCount,
                                .lastMessageSender = message.senderName,
                                .lastMessageType = preview.type,
                                .isSentByMe = mine}));
    // Alerts whether or not the chat is open; never for the user's own
    // messages or a muted chat.
    if (found->isMuted || mine) return;
    _playNotificationSound(found->type);
    _showDesktopNotification(*found, preview.text, message.senderName);
}

// Exceptions end here, so a sound that fails to start does not keep _handleNewMessage() from
// showing the system notification next.
void ChatListNotifier::_playNotificationSound(ChatItemType type) {
    try {
        auto sound = _ref.read(notificationSoundServiceProvider);
        sound->playNotification(notificationTypeOf(type)); // not awaited
    } catch (const std::exception &e) {
        LOG_LINE("Chat", QStringLiteral("Play notification sound failed: ") + QString::fromUtf8(e.what()));
    }
}

// Chooses the notification's body by chat type and by the preview setting. In a group the sender
// is put in front, as in "Li: hello"; with previews off, a general sentence replaces both sender
// and text. The title is the chat's name in either case.
void ChatListNotifier::_showDesktopNotification(const ChatItem &row, const QString &storedPreview,
                                                 const QString &senderName) {
    try {
        // The row keeps the stored form of the preview, such as a bracketed placeholder; only the
        // notification gets the text made for display.
        const QString preview = shownPreviewText(storedPreview);
        const bool showPreview = _ref.read(notificationSoundServiceProvider)->shouldShowPreview();
        QString body;
        switch (row.type) {
        case ChatItemType::private_: body = showPreview ? preview : chat_texts::text(u"chat_notify_new_message"); break;
        case ChatItemType::group:
            body = showPreview ? senderName + QStringLiteral(": ") + preview : chat_texts::text(u"chat_notify_group_message");
            break;
        case ChatItemType::channel: body = showPreview ? preview : chat_texts::text(u"chat_notify_channel_message"); break;
        }
        // Plain text: the notification plug-in escapes it for servers that take markup.
        DesktopNotificationService::instance().showMessageNotification(row.name, body, row.id); // not awaited
    } catch (const std::exception &e) {
        LOG_LINE("ChatProvider", QStringLiteral("Desktop notification error: ") + QString::fromUtf8(e.what()));
    }
}

// Adds a row for a chat the server announces, built from the frame alone. Without a message object
// or an id nothing is added.
void ChatListNotifier::_handleNewChat(const Json &frame) {
    const Json *message = JsonReader(frame).object("message");
    if (!message) return;
    const JsonReader r(*message);
    const std::optional<QString> id = r.textOrNull("id");
    // A frame without a type is read as 1, which becomes a private chat below.
    const qint64 type = r.integer("type", 1);
    const QString name = r.textOrNull("name").value_or(QStringLiteral("未知"));
    std::optional<QString> avatar = r.textOrNull("avatar");
    // An absent or empty avatar is left as it is, so that no media address is built from an empty
    // path.
    if (avatar && !avatar->isEmpty()) avatar = ApiConfig::getMediaUrl(*avatar);
    if (!id) return;
    LOG_LINE("Chat", QStringLiteral("Received new_chat notification: %1, name: %2, type: %3").arg(*id, name).arg(type));
    // A repeated push must not replace the row already there, which may hold a newer preview and
    // unread count.
    if (_findChatById(*id)) {
        LOG_LINE("Chat", QStringLiteral("Chat already exists, skipping"));
        return;
    }
    ChatItem row;
    row.id = *id;
    row.name = name;
    row.avatar = avatar;
    // 1 gives a private chat and 2 a group; every other number, 3 or 9 alike, gives a channel.
    row.type = type == 1 ? ChatItemType::private_ : type == 2 ? ChatItemType::group : ChatItemType::channel;
    // The time is taken from the notifier's scheduler, not from the frame.
    row.createdAt = scheduler().now();
    // The same test as in _handleNewMessage(), made before the list is changed.
    if (_isDisposed || !_session()) return;
    // Not stored and not subscribed: the next full load brings the server's row.
    _putFirstInRegular(row);
    LOG_LINE("Chat", QStringLiteral("Added new chat to list"));
}

// Sets just the preview text: an edit does not move the row, count as unread or raise an alert. An
// edit in a chat without a row is dropped, where a new message would cause a load.
void ChatListNotifier::_handleMessageEdited(const QString &chatId, const QString &newContent) {
    const std::optional<ChatItem> row = _findChatById(chatId);
    if (!row) return;
    // The row keeps no id of its last message: any edit sets the preview.
    updateChat(row->copyWith({.lastMessage = newContent}));
}

} // namespace lirune
