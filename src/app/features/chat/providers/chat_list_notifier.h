#pragma once

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "features/chat/providers/chat_list_state.h"
#include "features/chat/providers/chat_row_index.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune {

class ChatService;
class WebSocketService;
struct CreateChatOptions;
enum class ChatType;
struct Message;
struct User;
struct UserChat;

// What the last published state of the chat list changed against the state
// before it (`version` - 1): the one row of an id changed in place or moved
// within its section (from, to: positions in allChats() order), or anything
// (from and to are -1). Every published state has the next version.
struct ChatListChange {
    qint64 version = 0;
    QString chatId;
    int from = -1;
    int to = -1;
    bool isOneRow() const { return from >= 0; }
};

// What joining a chat ended with.
struct JoinChatResult {
    bool success = false;
    std::optional<QString> error;   // the server's message when it refused
    bool requiresApproval = false;  // the request waits for an administrator
    std::optional<QString> message; // the server's message on success
};

// What leaving a chat ended with.
struct LeaveChatResult {
    bool success = false;
    std::optional<QString> error;
};

// The home chat list. Fills itself from the stored chat records, then from
// the server (whole pages, throttled), keeps the WebSocket subscribed to the
// listed chats, applies the user's operations optimistically and follows the
// server's pushes (new messages with unread counts, sound and system
// notification, new, changed, dissolved and left chats).
//
// Screens read state() (and chatByIdProvider for one row) and call the
// operations; the conversation screen sets activeChatId while a chat is open.
// Every operation does nothing once the notifier is disposed, and operations
// waiting for the server end without a change when it was disposed meanwhile.
class ChatListNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 30;
    static constexpr qint64 kThrottleMs = 500;
    static constexpr int kCacheReadLimit = 200;
    static constexpr qint64 kAvatarPrefetchDelayMs = 300;

    ChatListNotifier(std::shared_ptr<ChatService> chatService, std::shared_ptr<WebSocketService> wsService,
                     AppContainer &container);
    ~ChatListNotifier() override;

    const ChatListState &state() const { return _state; }
    // Read while stateChanged is told: what changed (see ChatListChange).
    const ChatListChange &lastChange() const { return _lastChange; }
    // The row at a position of allChats() order, and its shared pointer.
    const ChatItem &rowAt(int index) const;
    const ChatRows::Row &rowPointerAt(int index) const;
    bool isDisposed() const { return _isDisposed; }

    // The chat open in the conversation screen (written by that screen):
    // messages of this chat do not raise its unread count.
    std::optional<QString> activeChatId;

    // ---- loading
    // A full load unless the list is already initialized.
    QCoro::Task<void> initialize();
    // The stored rows, then the server's; skipped within 500 ms of the last load.
    QCoro::Task<void> loadFromServer();
    QCoro::Task<void> refresh();
    // Reloads the current page size in the background; the rows are replaced
    // only when something shown changed.
    QCoro::Task<void> silentRefresh();
    // Asks for 30 rows more.
    QCoro::Task<void> loadMoreChats();
    // The local store was replaced by an empty one: a full load past the
    // throttle stores the rows again. Nothing before the first load.
    QCoro::Task<void> refill();
    // Back to the initial state (page size and throttle stay).
    void reset();
    void dispose();

    // ---- operations
    // An existing private row of the peer (by numeric id or uuid), or a new
    // chat from the server put on top and subscribed; none when refused.
    QCoro::Task<std::optional<ChatItem>> createPrivateChatFromServer(QString peerUserId, QString displayName,
                                                                    std::optional<QString> avatar = std::nullopt);
    // A new group or channel put on top and subscribed; none when refused,
    // and then `refusal` (when given) holds the server's message.
    QCoro::Task<std::optional<ChatItem>> createGroupFromServer(QString name, QStringList memberIds,
                                                              std::optional<QString> avatar = std::nullopt,
                                                              bool isPublic = false,
                                                              std::shared_ptr<QString> refusal = nullptr);
    QCoro::Task<std::optional<ChatItem>> createChannelFromServer(QString name, std::optional<QString> description,
                                                                std::optional<QString> avatar = std::nullopt,
                                                                bool isPublic = false,
                                                                std::shared_ptr<QString> refusal = nullptr);
    QCoro::Task<JoinChatResult> joinChatFromServer(QString chatId);
    // Leaving and hiding change the list only after the server agreed.
    QCoro::Task<LeaveChatResult> leaveChatFromServer(QString chatId);
    QCoro::Task<bool> hideChatFromServer(QString chatId);
    // Removes the row and the chat's stored messages and record at once, then
    // hides the chat on the server (whatever it answers).
    QCoro::Task<void> deleteChat(QString chatId);
    // Removes the row only (no request, no stored change).
    void removeChat(const QString &chatId);
    // Optimistic toggles: the row changes at once and comes back when the
    // server refuses.
    QCoro::Task<void> togglePin(QString chatId);
    QCoro::Task<void> toggleMute(QString chatId);
    QCoro::Task<void> toggleUnread(QString chatId);
    // Clears the unread count and tells the server (not awaited); a read row
    // sends nothing.
    void markAsRead(const QString &chatId);
    // After each of the user's own sends: the preview changes and the row
    // moves to the top of its section.
    void updateLastMessage(const QString &chatId, const QString &text, MessageContentType type);
    // Replaces the row of the same id in place and stores it.
    void updateChat(const ChatItem &row);
    void markChatDissolved(const QString &chatId);

    // The row of an id as the list holds it now (pinned rows first, a later
    // row of the same id replacing an earlier one); nullptr when absent.
    // Valid until the next state change.
    const ChatItem *rowInMap(const QString &chatId) const;
    // The unread counts of the rows added up (counts below 1 add nothing),
    // leaving out the rows of `exceptChatId`. Kept as single rows change:
    // reading it after a message costs the same whatever the list's length.
    qint64 unreadTotal(const QString &exceptChatId = {}) const;

Q_SIGNALS:
    void stateChanged();

private:
    // One running full load (`isLoading`) or quiet refresh (`isSilentLoading`).
    // The kind's flag stays up while any run of that kind is going, and each
    // run ends once: with its answer, its failure, an exception, or its
    // coroutine torn down (the destructor ends a run that did not end itself).
    enum class LoadKind { full, silent };
    class RunningLoad {
    public:
        RunningLoad(ChatListNotifier &owner, LoadKind kind);
        ~RunningLoad();
        RunningLoad(const RunningLoad &) = delete;
        RunningLoad &operator=(const RunningLoad &) = delete;
        // Ends this run (once): true while another run of its kind still goes,
        // so the result is the value the kind's flag takes.
        bool end();

    private:
        ChatListNotifier &_owner;
        const LoadKind _kind;
        const Lifetime::Guard _alive;
        bool _ended = false;
    };
    int &_runningLoads(LoadKind kind) { return kind == LoadKind::full ? _runningFullLoads : _runningSilentLoads; }

    void _publish(ChatListState next);
    // The one row of row.id in the list replaced by `row` where it stands,
    // or (`toTop`) moved first in its section, which must be the section
    // row.isPinned names. False, with nothing changed, when the id stands
    // in the list other than once.
    bool _replaceOnlyRow(ChatItem row, bool toTop);
    bool _passThrottle();
    QCoro::Task<void> _fullLoad();
    QCoro::Task<void> _loadChatListFromCache(std::optional<int> session);
    // The server's rows; a chat read since `askedAt` keeps the unread count
    // shown, which knows of that read.
    QList<ChatItem> _rowsFromServer(const QList<UserChat> &rows, quint64 askedAt) const;
    // The session the list belongs to now: none while a logout takes it
    // apart, else its generation. Work begun in one session publishes nothing
    // in another.
    std::optional<int> _session() const;
    bool _hasListChanges(const ChatListState::Lists &next) const;
    void _subscribe(const QList<ChatItem> &rows);
    void _queueCacheRewrite(const QList<ChatItem> &rows, const QString &failureText);
    void _scheduleAvatarPrefetch(const QList<ChatItem> &rows);
    QCoro::Task<std::optional<ChatItem>> _createRoom(ChatType type, CreateChatOptions options, ChatItem row,
                                                    std::shared_ptr<QString> refusal);
    void _putFirstInRegular(const ChatItem &row);
    // The row first in its section (pinned or regular) and out of the other
    // section; a pinned row leaves the regular rows alone unless asked.
    void _placeFirst(const ChatItem &row, bool leaveOtherList);
    using ToggleCall = QCoro::Task<qint64> (*)(std::shared_ptr<ChatService>, QString);
    // An optimistic toggle: `changed` shown at once, `before` shown again
    // when the server refuses.
    QCoro::Task<void> _toggleRow(ChatItem before, ChatItem changed, bool placeFirst, ToggleCall call);
    void _removeRows(const QString &chatId);

    std::optional<ChatItem> _findChatById(const QString &chatId) const;
    std::optional<ChatItem> _findPrivateChatByTargetUserId(const QString &userId) const;
    std::optional<ChatItem> _findPrivateChatByTargetId(const QString &userId) const; // regular rows first
    std::optional<User> _currentUser() const;
    std::optional<QString> _getCurrentUserId() const;    // uuid
    std::optional<QString> _getCurrentNumericId() const; // numeric id as text
    void _moveToTop(const ChatItem &row);
    void _updateChatInCache(const ChatItem &row);

    // push events
    void _setupWebSocketHandlers();
    void _cleanupHandlers();
    void _handleNewMessage(const Message &message);
    void _handleNewChat(const Json &frame);
    void _handleMessageEdited(const QString &chatId, const QString &newContent);
    void _playNotificationSound(ChatItemType type);
    void _showDesktopNotification(const ChatItem &row, const QString &preview, const QString &senderName);
    void _discardDetail(const QString &chatId);
    void _discardMembers(const QString &chatId);

    std::shared_ptr<ChatService> _chatService;
    std::shared_ptr<WebSocketService> _wsService;
    AppContainer &_ref;
    ChatListState _state;
    ChatListChange _lastChange;
    QStringList _registeredHandlerIds;
    bool _isDisposed = false;
    std::optional<Timestamp> _lastLoadTime;
    qint64 _currentPage = 1;
    bool _isLoadingMore = false;
    int _runningFullLoads = 0;
    int _runningSilentLoads = 0;
    TimerHandle _avatarPrefetch;
    mutable ChatRowIndex _rowIndex;
    mutable std::optional<qint64> _unreadTotal; // none: counted again when read
    Lifetime _lifetime;
};

// The one chat list of the container, kept until logout discards it.
extern const Provider<ChatListNotifier> chatListProvider;

} // namespace lirune
