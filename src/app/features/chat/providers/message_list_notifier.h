#pragma once

// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/async/listeners.h"
#include "core/async/shared_future.h"
#include "core/async/scheduler.h"
#include "core/json/json_fwd.h"
#include "core/services/api/ws_handler_registry.h"
#include "features/chat/providers/album_media_record.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_items.h"
#include "features/chat/providers/message_page_merger.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;
class ChatService;
class WebSocketService;
struct Message;
struct OfflineMessage;
enum class OfflineOutcome;

// The messages of one chat, newest first, as the conversation screen shows
// them: loaded from the local store and the server, paged back, kept live by
// WebSocket pushes, and changed by the user's sends, edits, recalls and
// reactions. One per chat (messageListProvider); every operation catches its
// own failures and never throws to the screen.
//
// Order of the list: items without a positive seq first (latest createdAt
// first), then the others (highest seq first). A message is in it at most once.
class MessageListNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kServerPageSize = 30;
    static constexpr int kLocalFirstPage = 50;
    static constexpr int kLocalOlderPage = 30;
    static constexpr int kMaxEnsurePasses = 60;
    static constexpr qint64 kSaveFirstPageDelayMs = 200;
    static constexpr qint64 kReadReportDelayMs = 100;
    static constexpr qint64 kPrefetchDelayMs = 500;
    static constexpr qint64 kPrefetchGapMs = 50;
    static constexpr int kPrefetchCount = 5;
    static constexpr int kVideoThumbWidth = 320;
    static constexpr int kVideoThumbQuality = 75;
    static constexpr int kAlbumThumbWidth = 400;
    static constexpr int kAlbumThumbQuality = 80;
    static constexpr const char *kDeletedKeyPrefix = "deleted_messages_";

    // Registers the push handlers; loads nothing. `currentUserUuid` is the
    // signed-in user's uuid (empty when nobody is signed in).
    MessageListNotifier(QString chatId, std::shared_ptr<ChatService> chatService,
                        std::shared_ptr<WebSocketService> wsService, std::shared_ptr<ApiClient> apiClient,
                        QString currentUserUuid);
    ~MessageListNotifier() override;

    const QString &chatId() const { return _chatId; }
    // The published list. An older page that only adds items at the oldest
    // end is appended to it in place, the items held staying where they are;
    // any other change replaces it, the list replaced staying alive until
    // stateChanged has been handled. A watcher may therefore read it where it
    // lies instead of keeping a copy.
    const MessageItems &state() const { return _state; }
    bool isDisposed() const { return _disposed; }
    bool hasMore() const { return _hasMore; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool isActive() const { return _isActive; }
    bool isSyncing() const { return _isSyncing; }
    std::optional<qint64> oldestSeq() const { return _oldestSeq; }
    // How the latest stateChanged changed the list: the number of older
    // items added at its oldest end with every other item unchanged and in
    // place, or 0 for any other change.
    qsizetype olderItemsAppended() const { return _olderItemsAppended; }

    // ---- Loading and paging

    // Marks the chat as on screen, then loads the newest page.
    QCoro::Task<void> initialize();
    // false when the screen leaves the chat (read reports stop).
    void setActive(bool active) { _isActive = active; }
    // The newest page: the stored page at once, the server's merged in.
    QCoro::Task<void> loadMessages();
    // One older page: stored records first, the server when they run short.
    QCoro::Task<void> loadMoreMessages();
    // Pages back until the message is in the list; true when it is.
    QCoro::Task<bool> ensureMessageLoaded(QString messageId, std::optional<qint64> seq = std::nullopt);
    // Deletes a message on this device only; it stays hidden from then on.
    QCoro::Task<void> deleteMessage(QString messageId);
    // Removes the push handlers; later results are dropped.
    void dispose();

    // ---- Sending and changing messages (results: true when the server accepted)

    // Completes once the send is settled (sent, failed or queued).
    QCoro::Task<void> sendTextMessage(QString text, QuotedReplyPtr replyTo = nullptr);
    QCoro::Task<bool> editMessage(QString messageId, QString newText);
    QCoro::Task<bool> forwardMessage(QString messageId, QString targetChatId);
    QCoro::Task<bool> revokeMessage(QString messageId);
    QCoro::Task<bool> addReaction(QString messageId, QString emoji, QString userName);
    QCoro::Task<bool> removeReaction(QString messageId, QString emoji);

    // ---- Media (never queued: whatever fails leaves the item failed)

    QCoro::Task<void> sendImageMessage(QString path, std::optional<qint64> width, std::optional<qint64> height,
                                       std::optional<QString> caption = std::nullopt);
    // `durationMs` in milliseconds.
    QCoro::Task<void> sendVideoMessage(QString path, std::optional<qint64> width = std::nullopt,
                                       std::optional<qint64> height = std::nullopt,
                                       std::optional<qint64> durationMs = std::nullopt,
                                       std::optional<QString> caption = std::nullopt);
    // One record is sent as a plain picture or video; two or more as an album.
    QCoro::Task<void> sendMediaAlbumMessage(QList<AlbumMediaRecord> media, std::optional<QString> caption);
    QCoro::Task<void> sendVoiceMessage(QString path, qint64 durationMs);
    QCoro::Task<void> sendFileMessage(QString path, QString fileName);

    // ---- Wallet items (the wallet request has been made already)

    void addRedPacketMessage(QString walletJson, std::optional<QString> senderAvatar, QString senderName);
    void addTransferMessage(std::optional<QString> senderAvatar, QString senderName, QString walletJson);
    // prefix + the JSON's "id" (else "red_packet_id", else "transfer_id"), or nothing.
    static std::optional<QString> _walletMessageKey(const QString &walletJson, const QString &prefix);

    // ---- Pushes

    // Applies one pushed reaction change of this chat.
    void handleReactionEvent(const Json &frame);

    // ---- Shared steps (also used by benchmarks and tests)

    static MessageItems _reconcileMessages(const MessageItems &items);
    // Stores items (sending or failed albums left out); never fails.
    static QCoro::Task<void> _saveMessagesToLocal(QList<MessageItem> items);
    // Stores the item under its id, removing the record of `previousId`.
    static QCoro::Task<void> _persistMessageUpdate(QString previousId, MessageItem item);
    // The ids deleted on this device (read once from the preferences).
    QSet<QString> _getDeletedMessageIds();
    std::optional<qint64> _oldestLoadedSeq() const;
    std::optional<Timestamp> _oldestLoadedCreatedAt() const;

Q_SIGNALS:
    void stateChanged();

private:
    struct SendSettler; // how one send ends (message_send_settler.h)

    // Local identity swaps and marks (sends, the offline queue, pushes).
    void _updateLocalMessage(const QString &localId, const QString &serverId, Timestamp serverTime, qint64 serverSeq);
    void _reconcileSentMessage(const QString &localId, const QString &serverId,
                               const std::function<MessageItem(const MessageItem &)> &update);
    void _updateMessageStatus(const QString &id, MessageStatus status);
    void _markMessageAsRevoked(const QString &id);
    void _addLocalReaction(const QString &id, const QString &emoji, const QString &userId, const QString &userName);
    void _removeLocalReaction(const QString &id, const QString &emoji, const QString &userId);
    void _applyEdit(const QString &id, const QString &content);

    void _publish(MessageItems next);
    void _prepend(const MessageItem &item);
    // Publishes the merge of the current list followed by the items.
    void _mergeWithLocal(const QList<MessageItem> &items);
    // Shows an optimistic item at the top and stores it; how its send ends.
    SendSettler _showSending(const MessageItem &item);
    MessageItem _optimisticItem(MessageItemType type) const;
    void _later(qint64 ms, std::function<void()> fn);

    QCoro::Task<void> _loadFromLocal();
    QCoro::Task<int> _loadMoreFromLocal(Timestamp before);
    QCoro::Task<void> _loadOlderPage(); // the body of loadMoreMessages
    QList<MessageItem> _serverPage(const QList<Message> &messages);
    void _prefetchMediaThumbnails(QList<MessageItem> items);

    // Pushes
    void _setupWebSocketHandlers();
    void _onNewMessage(const Json &frame);
    void _addNewMessage(const Message &message);
    void _onMessageRevoked(const Json &frame);
    void _onReadReceipt(const Json &frame);
    void _markMessagesAsRead(qint64 seq);
    void _handleMessageEdited(const Json &frame);
    QCoro::Task<void> _deltaSyncAfterReconnect();
    static void _checkAndRefreshWalletBubbles(const Message &message);
    void _onQueueSettled(const OfflineMessage &entry, OfflineOutcome outcome, const Json &data);

    QString _chatId;
    std::shared_ptr<ChatService> _chatService;
    std::shared_ptr<WebSocketService> _wsService;
    std::shared_ptr<ApiClient> _apiClient;
    QString _currentUserUuid;

    MessageItems _state;
    MessagePageMerger _pageMerger;
    qsizetype _olderItemsAppended = 0;
    bool _disposed = false;
    bool _isLoadingMore = false;
    SharedFuture<bool> _olderPageLoaded; // of the latest loadMoreMessages
    bool _hasMore = true;
    bool _isActive = false;
    std::optional<QSet<QString>> _deletedMessageIds;
    std::optional<qint64> _oldestSeq;
    bool _isSyncing = false;
    int _loadGeneration = 0;

    WSHandler _newMessageHandler;
    WSHandler _messageRevokedHandler;
    WSHandler _readReceiptHandler;
    WSHandler _reactionHandler;
    WSHandler _messageEditedHandler;
    WSHandler _reconnectedHandler;
    Listeners<OfflineMessage, OfflineOutcome, Json>::Subscription _queueSubscription;
    std::list<TimerHandle> _timers;
};

} // namespace lirune
