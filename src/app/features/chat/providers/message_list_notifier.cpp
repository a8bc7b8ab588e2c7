/*
 * Keeps the message list of one chat in step with the local database and the server while it is
 * loaded, paged back and trimmed by deletions. Stored records and server pages enter through
 * _mergeWithLocal, other changes build a complete new list for _publish, and both announce the
 * result with stateChanged unless the notifier is disposed. First load and paging share the cursor
 * _oldestSeq and the flag _hasMore. Coroutines can outlive the object, so the loading ones check a
 * QPointer after a wait before they touch members. Sends start in _showSending, which shows and
 * stores an optimistic item and returns the settler that ends it.
 */
#include "features/chat/providers/message_list_notifier.h"

#include "core/log/log.h"
#include "core/utils/hash.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/api/websocket_service.h"
#include "core/services/offline_message_queue.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/preferences.h"
#include "features/chat/providers/message_record_mapping.h"
#include "features/chat/providers/message_reconcile.h"
#include "features/chat/providers/message_send_settler.h"

#include <QPointer>
#include <algorithm>
#include <utility>

namespace lirune {

MessageListNotifier::MessageListNotifier(QString chatId, std::shared_ptr<ChatService> chatService,
                                         std::shared_ptr<WebSocketService> wsService,
                                         std::shared_ptr<ApiClient> apiClient, QString currentUserUuid)
    : _chatId(std::move(chatId)), _chatService(std::move(chatService)), _wsService(std::move(wsService)),
      _apiClient(std::move(apiClient)), _currentUserUuid(std::move(currentUserUuid)) {
    _setupWebSocketHandlers();
    // The lambda holds a bare `this`, so the subscription must not outlive the notifier; dispose
    // resets it.
    _queueSubscription = OfflineMessageQueue::instance().onSettled(
        [this](OfflineMessage entry, OfflineOutcome outcome, Json data) { _onQueueSettled(entry, outcome, data); });
}

MessageListNotifier::~MessageListNotifier() { dispose(); }

// Can be called early by the owner and again by the destructor; the second call returns at once.
// The flag is set first, so whatever runs during the teardown already sees a disposed notifier.
void MessageListNotifier::dispose() {
    if (_disposed) return;
    _disposed = true;
    if (_wsService) {
        _wsService->removeSpecificHandler(QStringLiteral("new_message"), _newMessageHandler);
        _wsService->removeSpecificHandler(QStringLiteral("message_revoked"), _messageRevokedHandler);
        _wsService->removeSpecificHandler(QStringLiteral("read"), _readReceiptHandler);
        // One handler serves both "read" and "read_receipt", so it has to be removed under each
        // name.
        _wsService->removeSpecificHandler(QStringLiteral("read_receipt"), _readReceiptHandler);
        _wsService->removeSpecificHandler(QStringLiteral("reaction"), _reactionHandler);
        _wsService->removeSpecificHandler(QStringLiteral("message_edited"), _messageEditedHandler);
        _wsService->removeSpecificHandler(QString::fromLatin1(WSHandlerRegistry::kReconnected), _reconnectedHandler);
    }
    _queueSubscription.reset();
    _timers.clear();
}

// ---- State

void MessageListNotifier::_publish(MessageItems next) {
    // Watchers may read the published items in place rather than keep a
    // copy: the list replaced stays readable until they have seen the change.
    const MessageItems replaced = std::exchange(_state, std::move(next));
    // What the merger remembers belongs to the list just replaced, and 0 tells watchers that this
    // was not a plain append. Both are reset before the signal because handlers read
    // olderItemsAppended while it is emitted.
    _pageMerger.forget();
    _olderItemsAppended = 0;
    // A disposed notifier still takes the new list; only the signal is withheld.
    if (!_disposed) Q_EMIT stateChanged();
}

// Nothing here sorts or looks for duplicates: the item must be new and belong at the top, as a
// freshly made optimistic one does. A new list is built instead of inserting in place, so the old
// one stays readable for watchers during the signal.
void MessageListNotifier::_prepend(const MessageItem &item) {
    MessageItems next;
    next.reserve(_state.size() + 1);
    next.append(item);
    next.append(_state);
    _publish(std::move(next));
}

void MessageListNotifier::_mergeWithLocal(const QList<MessageItem> &items) {
    // An older page usually only adds items at the oldest end: the merge
    // then goes over the page, not over the whole list, and appends in
    // place. When it changes held items, the list it replaced lives on in
    // the outcome until the watchers have seen the change.
    const MessagePageMerger::Outcome outcome = _pageMerger.merge(_state, items);
    // If a page adds 30 older items and leaves the held ones untouched, this is 30 and watchers
    // need only handle the tail. If the same page also changes one held item, it is 0 and they
    // must go over the whole list.
    _olderItemsAppended = outcome.othersKept ? outcome.appended : 0;
    if (!_disposed) Q_EMIT stateChanged();
}

// The save is started but not awaited, so the send does not wait for the disk. The settler gets a
// QPointer and its own copy of the item, because it is used after uploads during which the
// notifier may go.
MessageListNotifier::SendSettler MessageListNotifier::_showSending(const MessageItem &item) {
    _prepend(item);
    _saveMessagesToLocal({item});
    return SendSettler{QPointer<MessageListNotifier>(this), item};
}

// The handles are kept in _timers so that dispose can drop them together. Finished ones are swept
// out on each call, otherwise the list would grow with every load.
void MessageListNotifier::_later(qint64 ms, std::function<void()> fn) {
    _timers.remove_if([](const TimerHandle &t) { return !t.isActive(); });
    _timers.push_back(scheduler().singleShot(ms, std::move(fn)));
}

MessageItem MessageListNotifier::_optimisticItem(MessageItemType type) const {
    MessageItem item;
    // A local identity only: once the server accepts the message, its own id takes the place of
    // this uuid.
    item.id = uuidV4();
    item.chatId = _chatId;
    item.senderId = _currentUserUuid;
    item.senderName = QStringLiteral("我");
    item.type = type;
    item.isMine = true;
    item.status = MessageStatus::sending;
    item.createdAt = scheduler().now();
    return item;
}

MessageItems MessageListNotifier::_reconcileMessages(const MessageItems &items) {
    return reconcileMessages(items);
}

// Items without a positive seq have no place in the server's order and are skipped: seqs 0, 42 and
// 40 give 40. The result is nullopt when no item has one.
std::optional<qint64> MessageListNotifier::_oldestLoadedSeq() const {
    std::optional<qint64> out;
    for (const MessageItem &m : _state)
        if (m.seq > 0 && (!out || m.seq < *out)) out = m.seq;
    return out;
}

// Unlike _oldestLoadedSeq this counts items without a seq too. The whole list is scanned because
// it is ordered by seq first, so its last item need not have the earliest time.
std::optional<Timestamp> MessageListNotifier::_oldestLoadedCreatedAt() const {
    std::optional<Timestamp> out;
    for (const MessageItem &m : _state)
        if (!out || m.createdAt < *out) out = m.createdAt;
    return out;
}

// ---- Local store

QCoro::Task<void> MessageListNotifier::_saveMessagesToLocal(QList<MessageItem> items) {
    QList<MessageModel> records;
    records.reserve(items.size());
    for (const MessageItem &item : items) {
        const bool unsentAlbum = item.type == MessageItemType::album
            && (item.status == MessageStatus::sending || item.status == MessageStatus::failed);
        if (!unsentAlbum) records.append(buildMessageModel(item));
    }
    // Reached when the list was empty or held nothing but unsent albums; no transaction is opened
    // then.
    if (records.isEmpty()) co_return;
    auto future = localDatabase().writeTxn(
        [](WriteTxn &t, const QList<MessageModel> &list) { t.messageModels().putAll(list); }, records);
    const DbResult<void> r = co_await future;
    if (!r.ok()) LOG_LINE("Message", QStringLiteral("Save to local cache failed: ") + r.error());
}

// Both steps share one transaction: when local id "a1" became "s9", the record a1 is deleted and
// s9 is put together, so the store never holds both or neither. An empty staleId means the id did
// not change. For an album that is not sent yet nothing is put, but a stale record is still
// removed.
QCoro::Task<void> MessageListNotifier::_persistMessageUpdate(QString previousId, MessageItem item) {
    const bool store = item.type != MessageItemType::album || item.status == MessageStatus::sent
        || item.status == MessageStatus::delivered || item.status == MessageStatus::read;
    std::optional<MessageModel> record;
    if (store) record = buildMessageModel(item);
    const QString staleId = previousId != item.id ? previousId : QString();
    auto future = localDatabase().writeTxn(
        [](WriteTxn &t, const QString &stale, const std::optional<MessageModel> &rec) {
            if (!stale.isEmpty()) t.messageModels().deleteWhere(Query<MessageModel>().filter(MessageModelQueryFilter::idEqualTo(stale)));
            if (rec) t.messageModels().put(*rec);
        },
        staleId, record);
    const DbResult<void> r = co_await future;
    if (!r.ok()) LOG_LINE("Message", QStringLiteral("Persist message update failed: ") + r.error());
}

// The optional tells "not read yet" from "read, and empty", so a chat without deletions reads the
// preferences only once too. deleteMessage keeps this cache and the preferences in step.
QSet<QString> MessageListNotifier::_getDeletedMessageIds() {
    if (_deletedMessageIds) return *_deletedMessageIds;
    const QStringList stored =
        Preferences::instance().getStringList(QString::fromLatin1(kDeletedKeyPrefix) + _chatId).value_or(QStringList());
    _deletedMessageIds = QSet<QString>(stored.begin(), stored.end());
    return *_deletedMessageIds;
}

// ---- Loading

QCoro::Task<void> MessageListNotifier::initialize() {
    // Set before loading, because loadMessages looks at it when the server has answered to decide
    // whether to report the chat as read.
    _isActive = true;
    co_await loadMessages();
}

// Locally deleted messages are left out, so the page can be shorter than what the server sent.
// Callers must therefore judge "has more" by `messages`: of 30 received with 2 deleted, 28 remain,
// yet the server's page was full.
QList<MessageItem> MessageListNotifier::_serverPage(const QList<Message> &messages) {
    const QSet<QString> deleted = _getDeletedMessageIds();
    QList<MessageItem> page;
    page.reserve(messages.size());
    for (const Message &m : messages) {
        MessageItem item = MessageItem::fromApiMessage(m, _currentUserUuid);
        if (!deleted.contains(item.id)) page.append(std::move(item));
    }
    // Newest first, which the callers rely on when they take page.first() as the newest and
    // page.last() as the oldest. Being stable, the sort keeps the server's order among equal
    // times.
    std::stable_sort(page.begin(), page.end(),
                     [](const MessageItem &a, const MessageItem &b) { return a.createdAt > b.createdAt; });
    return page;
}

namespace {

// Stored records as items; of records with the same id the first wins.
QList<MessageItem> itemsOfRecords(const QList<MessageModel> &records) {
    QList<MessageItem> items;
    items.reserve(records.size());
    QSet<QString> seen;
    for (const MessageModel &record : records) {
        if (seen.contains(record.id)) continue;
        seen.insert(record.id);
        items.append(messageModelToItem(record));
    }
    return items;
}

std::optional<qint64> smallestPositiveSeq(const QList<Message> &messages) {
    std::optional<qint64> out;
    for (const Message &m : messages)
        if (m.seq > 0 && (!out || m.seq < *out)) out = m.seq;
    return out;
}

} // namespace

QCoro::Task<void> MessageListNotifier::loadMessages() {
    if (_disposed) co_return;
    QPointer<MessageListNotifier> self(this);
    // Each call takes a new number. If call 2 starts while call 1 waits for the server, call 1
    // finds 1 != 2 below and drops its answer, so an older response cannot overwrite the cursor of
    // a newer one.
    const int generation = ++_loadGeneration;
    try {
        // Both requests are started before either is awaited, so they overlap. The local one is
        // awaited first: its page is merged and visible while the server's is still on the way.
        auto local = _loadFromLocal();
        auto server = _chatService->getMessages(_chatId);
        co_await std::move(local);
        const ApiResponse<QList<Message>> answer = co_await std::move(server);
        if (!self || _disposed || generation != _loadGeneration) co_return;
        // Only a success with a list is a page; anything else keeps the local
        // page, "has more" and the cursor.
        if (answer.code != 0 || !answer.data) co_return;
        const QList<Message> &messages = *answer.data;
        const QList<MessageItem> page = _serverPage(messages);

        _mergeWithLocal(page);
        _hasMore = messages.size() >= kServerPageSize;
        // The cursor for the next older page is the smallest positive seq the server sent, deleted
        // messages included. Without one it falls back to the oldest item of the page, and an
        // empty page clears it.
        if (const auto smallest = smallestPositiveSeq(messages)) _oldestSeq = smallest;
        else _oldestSeq = page.isEmpty() ? std::nullopt : std::optional<qint64>(page.last().seq);

        // Captures the page and not `this`, since the save is static and needs nothing from the
        // notifier.
        _later(kSaveFirstPageDelayMs, [page] { _saveMessagesToLocal(page); });
        _prefetchMediaThumbnails(page.mid(0, kPrefetchCount));
        if (_isActive && !page.isEmpty()) {
            const qint64 readSeq = page.first().seq;
            _later(kReadReportDelayMs, [this, readSeq] { _chatService->markAsRead(_chatId, readSeq); });
        }
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("loadMessages error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> MessageListNotifier::_loadFromLocal() {
    QPointer<MessageListNotifier> self(this);
    auto future = localDatabase()
                      .messageModels()
                      .where()
                      .filter(MessageModelQueryFilter::chatIdEqualTo(_chatId))
                      .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                      .limit(kLocalFirstPage)
                      .findAll();
    const DbResult<QList<MessageModel>> records = co_await future;
    if (!self || _disposed) co_return;
    if (!records.ok()) {
        LOG_LINE("Message", QStringLiteral("Failed to load from local: ") + records.error());
        co_return;
    }
    // With nothing stored the list is left alone and no stateChanged is emitted.
    if (records->isEmpty()) co_return;
    _mergeWithLocal(itemsOfRecords(records.value()));
}

// Returns the number of records read, not of items added to the list, because _loadOlderPage
// compares it with the page size to see whether the store ran short. Failure and disposal count as
// 0.
QCoro::Task<int> MessageListNotifier::_loadMoreFromLocal(Timestamp before) {
    QPointer<MessageListNotifier> self(this);
    auto future = localDatabase()
                      .messageModels()
                      .where()
                      .filter(MessageModelQueryFilter::chatIdEqualTo(_chatId))
                      .filter(MessageModelQueryFilter::createdAtLessThan(before))
                      .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                      .limit(kLocalOlderPage)
                      .findAll();
    const DbResult<QList<MessageModel>> records = co_await future;
    if (!self || _disposed) co_return 0;
    if (!records.ok()) {
        LOG_LINE("Message", QStringLiteral("loadMoreFromLocal error: ") + records.error());
        co_return 0;
    }
    if (records->isEmpty()) co_return 0;
    _mergeWithLocal(itemsOfRecords(records.value()));
    co_return int(records->size());
}

QCoro::Task<void> MessageListNotifier::loadMoreMessages() {
    // _loadOlderPage sets _isLoadingMore before its first wait, so further scroll events during a
    // load return here at once.
    if (_disposed || _isLoadingMore || !_hasMore) co_return;
    // Whoever must wait for this page (a jump to an older message) awaits
    // _olderPageLoaded; it completes also when the notifier went meanwhile.
    Completer<bool> loaded;
    // Stored before the load begins, so whoever finds _isLoadingMore set by it also finds the
    // matching future.
    _olderPageLoaded = loaded.future();
    auto loading = _loadOlderPage();
    co_await std::move(loading);
    // Only the local completer is touched after the wait, as the notifier may be gone by now.
    loaded.complete(true);
}

QCoro::Task<void> MessageListNotifier::_loadOlderPage() {
    QPointer<MessageListNotifier> self(this);
    _isLoadingMore = true;
    try {
        // An empty list has no earliest time, and the page then comes straight from the server.
        if (const auto earliest = _oldestLoadedCreatedAt()) {
            const int stored = co_await _loadMoreFromLocal(*earliest);
            if (!self) co_return;
            if (_disposed) {
                _isLoadingMore = false;
                co_return;
            }
            // A full page of 30 from the store is enough: the cursor moves to the oldest seq now
            // held and the server is not asked. With only 12 stored, those 12 are already merged
            // and the server is asked as well, from the old cursor; the merge takes care of any
            // overlap.
            if (stored >= kLocalOlderPage) {
                if (const auto seq = _oldestLoadedSeq()) _oldestSeq = seq;
                _isLoadingMore = false;
                co_return;
            }
        }
        const ApiResponse<QList<Message>> answer = co_await _chatService->getMessages(_chatId, _oldestSeq);
        if (!self) co_return;
        if (_disposed) {
            _isLoadingMore = false;
            co_return;
        }
        if (answer.code != 0 || !answer.data) {
            // A transport failure (-1) is no verdict on the history: the next
            // scroll tries again. The server's refusal, or a success that
            // carries no list, ends paging.
            if (answer.code != -1) _hasMore = false;
            _isLoadingMore = false;
            co_return;
        }
        const QList<Message> &messages = *answer.data;
        const QList<MessageItem> page = _serverPage(messages);
        _mergeWithLocal(page);
        _hasMore = messages.size() >= kServerPageSize;
        if (const auto smallest = smallestPositiveSeq(messages)) _oldestSeq = smallest;
        else if (!page.isEmpty()) _oldestSeq = page.last().seq;
        _saveMessagesToLocal(page);
    } catch (const std::exception &e) {
        LOG_LINE("Message",
                 QStringLiteral("loadMoreMessages failed (will retry on next scroll): ") + QString::fromUtf8(e.what()));
    }
    // Reached after success and after an exception. The early returns above clear the flag
    // themselves; if it stayed set, paging would be blocked for good.
    if (self) _isLoadingMore = false;
}

// Pages back one step per pass until the message turns up, and gives up when it cannot, or after
// kMaxEnsurePasses. The `present` lambda reads _state through `this`, so it may run only after
// `self` has been checked following a wait.
QCoro::Task<bool> MessageListNotifier::ensureMessageLoaded(QString messageId, std::optional<qint64> seq) {
    const auto present = [this, &messageId] {
        return std::any_of(_state.cbegin(), _state.cend(), [&](const MessageItem &m) { return m.id == messageId; });
    };
    if (present()) co_return true;
    QPointer<MessageListNotifier> self(this);
    for (int pass = 0; pass < kMaxEnsurePasses && self && !_disposed; ++pass) {
        if (seq && *seq > 0) {
            const auto oldest = _oldestLoadedSeq();
            // A message at or above the oldest loaded seq lies in the range already covered, and
            // older pages cannot bring it: with 50 as the oldest, seq 80 stops here while seq 20
            // goes on paging.
            if (oldest && *seq >= *oldest) break;
        }
        const qsizetype before = _state.size();
        if (_isLoadingMore && _olderPageLoaded.isValid() && !_olderPageLoaded.isReady()) {
            // A scroll's page is on its way: wait for it rather than pass.
            const SharedFuture<bool> inFlight = _olderPageLoaded;
            co_await inFlight;
        } else {
            co_await loadMoreMessages();
        }
        if (!self) co_return false;
        if (present()) co_return true;
        // No growth alone does not end the search: after a transport failure _hasMore is still
        // true and the next pass tries again.
        if (_state.size() == before && !_hasMore) break;
    }
    co_return self && present();
}

// The message goes from the list, its id is remembered in the preferences, and its record is
// deleted. The remembered id is what keeps it hidden, since a later server page can contain the
// message again and _serverPage filters by it.
QCoro::Task<void> MessageListNotifier::deleteMessage(QString messageId) {
    MessageItems next;
    next.reserve(_state.size());
    for (const MessageItem &m : _state)
        if (m.id != messageId) next.append(m);
    _publish(std::move(next));

    // A cache that was not read yet needs no insert: its first read takes the id from the
    // preferences, which are updated just below before any wait.
    if (_deletedMessageIds) _deletedMessageIds->insert(messageId);
    const QString key = QString::fromLatin1(kDeletedKeyPrefix) + _chatId;
    QStringList stored = Preferences::instance().getStringList(key).value_or(QStringList());
    if (!stored.contains(messageId)) {
        stored.append(messageId);
        Preferences::instance().setStringList(key, stored);
    }

    auto future = localDatabase().writeTxn(
        [](WriteTxn &t, const QString &id) {
            t.messageModels().deleteWhere(Query<MessageModel>().filter(MessageModelQueryFilter::idEqualTo(id)));
        },
        messageId);
    const DbResult<void> r = co_await future;
    if (!r.ok()) LOG_LINE("MessageProvider", QStringLiteral("删除本地消息失败: ") + r.error());
}

} // namespace lirune
