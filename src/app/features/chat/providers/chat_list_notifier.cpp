/*
 * Holds the home chat list as a pinned and a regular section, fills it from the local store and
 * then the server, and applies single-row changes. A full load shows cached rows first, then
 * replaces them with the server's answer, subscribes to those chats and queues a rewrite of the
 * store; a silent refresh skips the cache. State changes go out through _publish, which replaces
 * the whole state, or _replaceOnlyRow, which swaps one row and keeps the derived index and unread
 * total. After a wait, loads check that the list still exists and that the session is the one they
 * started in before they show rows.
 */
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/store_refill.h"

#include "core/log/log.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/user_chat.h"
#include "core/services/api/websocket_service.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/chat_model.h"

#include <QSet>
#include <algorithm>
#include <exception>

namespace lirune {

const Provider<ChatListNotifier> chatListProvider{"chatListProvider", [](AppContainer &c) {
                                                      c.read(storeRefillProvider); // lives as long as the container
                                                      return makeQObject<ChatListNotifier>(
                                                          c.read(chatServiceProvider), c.read(webSocketServiceProvider), c);
                                                  }};
// Ending the session invalidates the provider, so the next account starts from a new notifier and
// not from the previous account's rows.
const session::EndOfSession chatListEnd{session::EndStep::chatList, session::invalidating(chatListProvider)};


namespace {

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Makes the stored chat records equal to `records`: the others are deleted,
// these written. Runs on the database's engine thread.
void rewriteChats(WriteTxn &t, const QList<ChatModel> &records) {
    // With records 1, 2, 3 stored and 2, 3, 4 given, this deletes 1 and writes 2, 3 and 4. Both
    // steps share one write transaction. An empty input deletes every stored chat.
    QSet<qint64> keep;
    keep.reserve(records.size());
    for (const ChatModel &r : records) keep.insert(r.recordId());
    QList<qint64> stale;
    for (const ChatModel &r : t.chatModels().findAll())
        if (!keep.contains(r.recordId())) stale.append(r.recordId());
    if (!stale.isEmpty()) t.chatModels().deleteByKeys(stale);
    t.chatModels().putAll(records);
}

// The fields whose change a background refresh shows.
bool rowChanged(const ChatItem &a, const ChatItem &b) {
    // The id is compared because listChanged pairs rows by position: two chats that swapped places
    // count as a change even when their contents are the same.
    return a.id != b.id || a.lastMessage != b.lastMessage || a.lastMessageTime != b.lastMessageTime ||
           a.unreadCount != b.unreadCount || a.isPinned != b.isPinned || a.isMuted != b.isMuted || a.name != b.name ||
           a.avatar != b.avatar;
}

bool listChanged(const ChatRows &shown, const ChatRows &next) {
    if (shown.size() != next.size()) return true;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (rowChanged(shown[i], next[i])) return true;
    return false;
}

// The list without the rows of an id.
ChatRows withoutRowsOf(const ChatRows &list, const QString &chatId) {
    // Appends row pointers, not row copies, so the new list shares the untouched rows with the old
    // one.
    ChatRows out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id != chatId) out.append(list.rowAt(i));
    return out;
}

// The row, followed by the list's rows of other ids.
ChatRows withRowFirst(const ChatItem &row, const ChatRows &list) {
    // The extra place is for a row whose id was not in the list yet; otherwise its older rows are
    // dropped and the length does not grow.
    ChatRows out;
    out.reserve(list.size() + 1);
    out.append(row);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id != row.id) out.append(list.rowAt(i));
    return out;
}

// The list with every row of an id replaced in place by change(row).
template <typename Change>
ChatRows withRowsOf(const ChatRows &list, const QString &chatId, Change change) {
    // Starts from a copy of the list and swaps in new rows, so the list passed in stays unchanged.
    ChatRows out = list;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i].id == chatId) out.replace(i, ChatRows::makeRow(change(out[i])));
    return out;
}

// Both lists of the state, each passed through f.
template <typename F>
ChatListStateChanges eachList(const ChatListState &s, F f) {
    return {.pinnedChats = f(s.pinnedChats), .regularChats = f(s.regularChats)};
}

// The first row that matches, searching `first`, then `second`.
template <typename Match>
std::optional<ChatItem> firstRow(const ChatRows &first, const ChatRows &second, Match match) {
    // Returns a copy, so the result stays usable after the caller publishes a new state. The order
    // of the two lists decides which row wins when both hold a match.
    for (const ChatItem &row : first)
        if (match(row)) return row;
    for (const ChatItem &row : second)
        if (match(row)) return row;
    return std::nullopt;
}

} // namespace

ChatListNotifier::ChatListNotifier(std::shared_ptr<ChatService> chatService,
                                   std::shared_ptr<WebSocketService> wsService, AppContainer &container)
    : _chatService(std::move(chatService)), _wsService(std::move(wsService)), _ref(container) {
    // Comes last, when the services and the container reference are already in place.
    _setupWebSocketHandlers();
}

// dispose() may have run earlier; its flag makes this second call do nothing.
ChatListNotifier::~ChatListNotifier() { dispose(); }

void ChatListNotifier::dispose() {
    if (_isDisposed) return;
    // The flag is set first, so public methods called from here on return early. Ending the
    // lifetime turns every guard false, which is how suspended loads and posted store writes learn
    // that they must not touch this object.
    _isDisposed = true;
    _cleanupHandlers();
    _avatarPrefetch.cancel();
    _lifetime.end();
}

// Takes the state by value because callers build it from _state itself. The row index and unread
// total are derived from the old rows, so both are dropped before the signal: a listener may ask
// for them at once. The change record carries a new version but no chat id, as there is no single
// row to name.
void ChatListNotifier::_publish(ChatListState next) {
    _state = std::move(next);
    _rowIndex.invalidate();
    _unreadTotal.reset();
    _lastChange = ChatListChange{.version = _lastChange.version + 1};
    Q_EMIT stateChanged();
}

// The quick way for a change to one row. Returning false means that nothing was touched, so the
// caller can still build and publish whole lists.
bool ChatListNotifier::_replaceOnlyRow(ChatItem row, bool toTop) {
    // Where the id stands: once, or the caller takes the general way. The
    // rows are held by pointer: the old row is found among pointers and
    // moving the new one moves pointers.
    const ChatRowIndex::Entry *entry = _rowIndex.find(_state, row.id);
    if (!entry || entry->count != 1) return false;
    ChatRows *section = &_state.pinnedChats;
    qsizetype at = section->indexOfRow(entry->first);
    if (at < 0) {
        section = &_state.regularChats;
        at = section->indexOfRow(entry->first);
    }
    // A move to the top stays within one section. A regular row that has just become pinned has to
    // leave one list and enter another, which is left to the caller.
    if (at < 0 || (toTop && (section == &_state.pinnedChats) != row.isPinned)) return false;
    const qsizetype to = toTop ? 0 : at;
    ChatRows::Row next = ChatRows::makeRow(std::move(row));
    // Adjusts the cached total by the difference, while the old row is still in place to be read:
    // a total of 10 with a row going from 3 to 5 becomes 12. An uncached total stays empty and is
    // summed when next asked for.
    if (_unreadTotal) *_unreadTotal += ChatListState::unreadOf(*next) - ChatListState::unreadOf(section->at(at));
    // Must come before the replacement below, which moves the pointer out of next.
    _rowIndex.replaceOnly(*next);
    section->replace(at, std::move(next));
    section->move(at, to);
    _state.error.reset(); // as every copy of the state made for a change
    // Positions in the change record count through both sections, pinned first. With 2 pinned
    // rows, the regular row at 3 moving to the top is reported as from 5 to 2.
    const int offset = section == &_state.pinnedChats ? 0 : int(_state.pinnedChats.size());
    _lastChange = ChatListChange{
        .version = _lastChange.version + 1, .chatId = section->at(to).id, .from = offset + int(at), .to = offset + int(to)};
    Q_EMIT stateChanged();
    return true;
}

// The index runs through the pinned rows and then the regular ones: with 2 pinned rows, index 3 is
// regular row 1. The caller keeps it within the combined size.
const ChatItem &ChatListNotifier::rowAt(int index) const {
    const qsizetype pinned = _state.pinnedChats.size();
    return index < pinned ? _state.pinnedChats.at(index) : _state.regularChats.at(index - pinned);
}

const ChatRows::Row &ChatListNotifier::rowPointerAt(int index) const {
    const qsizetype pinned = _state.pinnedChats.size();
    return index < pinned ? _state.pinnedChats.rowAt(index) : _state.regularChats.rowAt(index - pinned);
}

// When an id occurs more than once this gives its last row, while _findChatById gives the first.
// The pointer belongs to the current state and must not be kept across a change.
const ChatItem *ChatListNotifier::rowInMap(const QString &chatId) const {
    const ChatRowIndex::Entry *entry = _rowIndex.find(_state, chatId);
    return entry ? entry->last : nullptr;
}

// The sum is computed on first use and kept until the next _publish. Leaving out a chat subtracts
// its share: a total of 12 with 4 in that chat gives 8. An unknown id subtracts nothing.
qint64 ChatListNotifier::unreadTotal(const QString &exceptChatId) const {
    if (!_unreadTotal) _unreadTotal = _state.unreadTotal();
    qint64 total = *_unreadTotal;
    if (exceptChatId.isEmpty()) return total;
    const ChatRowIndex::Entry *entry = _rowIndex.find(_state, exceptChatId);
    if (!entry) return total;
    if (entry->count == 1) return total - ChatListState::unreadOf(*entry->first);
    // The id occurs more than once, so the share of each of its rows has to come off.
    for (const ChatRows *rows : {&_state.pinnedChats, &_state.regularChats})
        for (const ChatItem &row : *rows)
            if (row.id == exceptChatId) total -= ChatListState::unreadOf(row);
    return total;
}

// Counts loads of the same kind that overlap, so the first to finish does not switch off the
// loading flag while another is still waiting.
ChatListNotifier::RunningLoad::RunningLoad(ChatListNotifier &owner, LoadKind kind)
    : _owner(owner), _kind(kind), _alive(owner._lifetime.guard()) {
    ++_owner._runningLoads(_kind);
}

// Covers the exits that never called end(), such as a session that changed during a wait; without
// it the loading flag would stay on.
ChatListNotifier::RunningLoad::~RunningLoad() {
    // Nothing is published for a disposed list.
    if (_ended || !_alive) return;
    if (end()) return;
    if (_kind == LoadKind::full && _owner._state.isLoading) _owner._publish(_owner._state.copyWith({.isLoading = false}));
    if (_kind == LoadKind::silent && _owner._state.isSilentLoading)
        _owner._publish(_owner._state.copyWith({.isSilentLoading = false}));
}

// Returns whether another load of this kind still runs, which is just the value the loading flag
// should take. Of two full loads, the first to end gets true and the second false. Repeated calls
// count down once.
bool ChatListNotifier::RunningLoad::end() {
    // Tested before _owner is used, because the notifier may already be destroyed.
    if (!_alive) return false;
    int &running = _owner._runningLoads(_kind);
    if (!_ended) {
        _ended = true;
        --running;
    }
    return running > 0;
}

bool ChatListNotifier::_passThrottle() {
    const Timestamp now = scheduler().now();
    // The clock counts microseconds and the limit milliseconds, hence the factor 1000. A refused
    // call does not store its time, so repeated attempts cannot push the window further out.
    if (_lastLoadTime && now - *_lastLoadTime < kThrottleMs * 1000) return false;
    _lastLoadTime = now;
    return true;
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> ChatListNotifier::initialize() {
    // A list that is already filled, even if only from the cache, is not loaded again here.
    if (_isDisposed || _state.isInitialized) co_return;
    co_await loadFromServer();
}

QCoro::Task<void> ChatListNotifier::refresh() { co_await loadFromServer(); }

QCoro::Task<void> ChatListNotifier::refill() {
    // A list that was never filled is left to initialize(). Otherwise the throttle time is
    // cleared, so a recent load cannot suppress this one.
    if (_isDisposed || !_state.isInitialized) co_return;
    _lastLoadTime.reset();
    co_await loadFromServer();
}

QCoro::Task<void> ChatListNotifier::loadFromServer() {
    // The throttle is tested last because passing it takes the slot; a call stopped by the earlier
    // tests must not use it up. Only an empty session stops the load, as generation 0 is a valid
    // one.
    if (_isDisposed || !_session() || !_passThrottle()) co_return;
    co_await _fullLoad();
}

// The caller passes the session it started in, so rows read for one account are not shown once
// another has taken over.
QCoro::Task<void> ChatListNotifier::_loadChatListFromCache(std::optional<int> session) {
    auto alive = _lifetime.guard();
    auto read = localDatabase().chatModels().where()
                    .sortBy(ChatModelQuerySortBy::sortByLastMessageTimeDesc())
                    .limit(kCacheReadLimit)
                    .findAll();
    const DbResult<QList<ChatModel>> records = co_await read;
    if (!alive || _session() != session) co_return;
    if (!records.ok()) {
        LOG_LINE("Chat", QStringLiteral("Failed to load from cache: ") + records.error());
        co_return;
    }
    // An empty store leaves the list uninitialized, so it is not presented as a loaded list
    // without chats while the server is still being asked.
    if (records->isEmpty()) co_return;
    QList<ChatItem> rows;
    rows.reserve(records->size());
    for (const ChatModel &m : records.value()) rows.append(ChatItem::fromChatModel(m));
    const ChatListState::Lists lists = ChatListState::split(ChatListState::withoutDuplicates(rows));
    _publish(_state.copyWith({.pinnedChats = lists.pinned, .regularChats = lists.regular,
                              .isLoading = _state.isLoading, .isInitialized = true}));
}

QList<ChatItem> ChatListNotifier::_rowsFromServer(const QList<UserChat> &rows, quint64 askedAt) const {
    const std::optional<QString> me = _getCurrentNumericId();
    const Timestamp now = scheduler().now();
    const ChatReadMarks &reads = _chatService->readMarks();
    QList<ChatItem> out;
    out.reserve(rows.size());
    for (const UserChat &r : rows) {
        ChatItem row = ChatItem::fromUserChat(r, me, now);
        // The server may have counted before the user read the chat. If it says 3 but the chat was
        // read after the request began, the shown count is kept: 0, or 1 if a message has arrived
        // since. A chat that is not shown gets 0.
        if (row.unreadCount > 0 && reads.readSince(row.id, askedAt)) {
            const ChatItem *shown = rowInMap(row.id);
            row.unreadCount = shown ? shown->unreadCount : 0;
        }
        out.append(std::move(row));
    }
    return ChatListState::withoutDuplicates(out);
}

// Loads take this value before a wait and compare it afterwards; a different generation, or none
// while a session is ending, makes them drop their result.
std::optional<int> ChatListNotifier::_session() const {
    const std::shared_ptr<AuthService> auth = _ref.peek(authServiceProvider);
    if (!auth) return 0; // no sign-in service, no session to end
    if (auth->isEndingSession()) return std::nullopt;
    return auth->sessionGeneration();
}

QCoro::Task<void> ChatListNotifier::_fullLoad() {
    auto alive = _lifetime.guard();
    const std::optional<int> session = _session();
    RunningLoad run(*this, LoadKind::full);
    _publish(_state.copyWith({.isLoading = true}));
    co_await _loadChatListFromCache(session);
    if (!alive || _session() != session) co_return;
    try {
        // Each request asks for the list from its start, only longer: on page 2 it covers two
        // pages. The answer can therefore replace the whole list and needs no merging.
        const qint64 pageSize = _currentPage * kPageSize;
        // The coroutine's own reference keeps the service alive through the wait, even if the
        // notifier is destroyed meanwhile.
        auto service = _chatService;
        // Created before the request goes out, so that reads made while it is under way count as
        // later than askedAt.
        const ChatReadMarks::ListRequest asked(service->readMarks());
        const ApiResponse<QList<UserChat>> r = co_await service->getChatList(pageSize);
        if (!alive || _session() != session) co_return;
        if (r.code != 0 || !r.carriedData || !r.data) { // code 0 alone is no list
            // The rows already shown, such as those from the cache, stay in place beside the
            // error.
            _publish(_state.copyWith({.isLoading = run.end(), .error = r.message, .isInitialized = true}));
            co_return;
        }
        const QList<ChatItem> rows = _rowsFromServer(*r.data, asked.askedAt());
        const ChatListState::Lists lists = ChatListState::split(rows);
        // A full answer suggests that there is more: with a page size of 40, 40 rows give true and
        // 39 false. The server's own rows are counted, before duplicates are removed.
        _publish(_state.copyWith({.pinnedChats = lists.pinned, .regularChats = lists.regular, .isLoading = run.end(),
                                  .isInitialized = true, .hasMore = r.data->size() >= pageSize}));
        _subscribe(rows);
        _queueCacheRewrite(rows, QStringLiteral("Failed to cache chats: "));
        _scheduleAvatarPrefetch(rows);
    } catch (const std::exception &e) {
        if (!alive) co_return;
        _publish(_state.copyWith({.isLoading = run.end(), .error = errorText(e), .isInitialized = true}));
    }
}

QCoro::Task<void> ChatListNotifier::silentRefresh() {
    if (_isDisposed || !_session() || !_passThrottle()) co_return;
    if (!_state.isInitialized) {
        co_await _fullLoad(); // the throttle time just taken stands for it
        co_return;
    }
    auto alive = _lifetime.guard();
    const std::optional<int> session = _session();
    RunningLoad run(*this, LoadKind::silent);
    _publish(_state.copyWith({.isSilentLoading = true}));
    try {
        const qint64 pageSize = _currentPage * kPageSize;
        auto service = _chatService;
        const ChatReadMarks::ListRequest asked(service->readMarks());
        const ApiResponse<QList<UserChat>> r = co_await service->getChatList(pageSize);
        if (!alive || _session() != session) co_return;
        if (r.code != 0 || !r.carriedData || !r.data) { // code 0 alone is no list
            // A refused refresh keeps the rows and reports no error to the user; it only ends the
            // loading flag.
            _publish(_state.copyWith({.isSilentLoading = run.end()}));
            co_return;
        }
        const QList<ChatItem> rows = _rowsFromServer(*r.data, asked.askedAt());
        const ChatListState::Lists lists = ChatListState::split(rows);
        const bool hasMore = r.data->size() >= pageSize;
        // Without a visible difference the current row objects stay; only the flags are published.
        if (_hasListChanges(lists))
            _publish(_state.copyWith({.pinnedChats = lists.pinned, .regularChats = lists.regular,
                                      .isSilentLoading = run.end(), .hasMore = hasMore}));
        else
            _publish(_state.copyWith({.isSilentLoading = run.end(), .hasMore = hasMore}));
        _subscribe(rows);
        _queueCacheRewrite(rows, QStringLiteral("Failed to cache chats in silent refresh: "));
    } catch (const std::exception &e) {
        LOG_LINE("Chat", QStringLiteral("Silent refresh failed: ") + errorText(e));
        if (alive) _publish(_state.copyWith({.isSilentLoading = run.end()}));
    }
}

bool ChatListNotifier::_hasListChanges(const ChatListState::Lists &next) const {
    if (_state.pinnedChats.size() != next.pinned.size() || _state.regularChats.size() != next.regular.size())
        return true;
    return listChanged(_state.pinnedChats, next.pinned) || listChanged(_state.regularChats, next.regular);
}

// Grows the requested length by one page and lets a silent refresh fetch the longer list. It does
// not start while another load is running.
QCoro::Task<void> ChatListNotifier::loadMoreChats() {
    if (_isDisposed || _isLoadingMore) co_return;
    if (!_state.hasMore || _state.isLoading || _state.isSilentLoading) co_return;
    auto alive = _lifetime.guard();
    _isLoadingMore = true;
    ++_currentPage;
    _publish(_state.copyWith({.isLoadingMore = true}));
    _lastLoadTime.reset(); // its refresh is never throttled
    co_await silentRefresh();
    // The notifier may be gone after the wait, so its members are touched only once the guard has
    // been tested.
    if (!alive) co_return;
    _isLoadingMore = false;
    _publish(_state.copyWith({.isLoadingMore = false}));
}

void ChatListNotifier::reset() {
    if (_isDisposed) return;
    _publish(ChatListState{});
}

void ChatListNotifier::_subscribe(const QList<ChatItem> &rows) {
    // No request is sent for an empty list.
    if (rows.isEmpty()) return;
    QStringList ids;
    ids.reserve(rows.size());
    for (const ChatItem &row : rows) ids.append(row.id);
    _wsService->subscribeChats(ids);
}

void ChatListNotifier::_queueCacheRewrite(const QList<ChatItem> &rows, const QString &failureText) {
    auto alive = _lifetime.guard();
    // Posted, so turning rows into records and writing them does not hold up the caller. The task
    // owns copies of the rows, and later list changes do not affect what it writes.
    scheduler().post([alive, rows, failureText] {
        if (!alive) return; // nothing of a discarded list reaches the store
        const Timestamp now = scheduler().now();
        QList<ChatModel> records;
        records.reserve(rows.size());
        for (const ChatItem &row : rows) records.append(row.toChatModel(now));
        localDatabase().writeTxn(&rewriteChats, records).then([failureText](const DbResult<void> &r) {
            if (!r.ok()) LOG_LINE("Chat", failureText + r.error());
        });
    });
}

void ChatListNotifier::_scheduleAvatarPrefetch(const QList<ChatItem> &rows) {
    QStringList urls;
    for (const ChatItem &row : rows)
        if (row.avatar && !row.avatar->isEmpty()) urls.append(*row.avatar);
    // The task owns the addresses and does not use the notifier. The handle is kept so that
    // dispose() can cancel a prefetch that has not started.
    _avatarPrefetch = scheduler().singleShot(kAvatarPrefetchDelayMs, [urls] { AvatarCacheManager::prefetchUrls(urls); });
}

// ---------------------------------------------------------------- lookups and row moves

std::optional<ChatItem> ChatListNotifier::_findChatById(const QString &chatId) const {
    const ChatRowIndex::Entry *entry = _rowIndex.find(_state, chatId);
    return entry ? std::optional<ChatItem>(*entry->first) : std::nullopt;
}

// Accepts either form of the peer's id, numeric or uuid, and searches the pinned rows first.
std::optional<ChatItem> ChatListNotifier::_findPrivateChatByTargetUserId(const QString &userId) const {
    return firstRow(_state.pinnedChats, _state.regularChats, [&](const ChatItem &row) {
        return row.type == ChatItemType::private_ && (row.targetId == userId || row.targetUuid == userId);
    });
}

// Matches the numeric id only and searches the regular rows first, so with a match in both
// sections the regular one is returned.
std::optional<ChatItem> ChatListNotifier::_findPrivateChatByTargetId(const QString &userId) const {
    return firstRow(_state.regularChats, _state.pinnedChats, [&](const ChatItem &row) {
        return row.type == ChatItemType::private_ && row.targetId == userId;
    });
}

std::optional<User> ChatListNotifier::_currentUser() const {
    try {
        return _ref.read(authServiceProvider)->state().user;
    } catch (const std::exception &) {
        return std::nullopt; // no readable sign-in state: nobody is signed in
    }
}

std::optional<QString> ChatListNotifier::_getCurrentUserId() const {
    const std::optional<User> user = _currentUser();
    return user ? std::optional<QString>(user->uuid) : std::nullopt;
}

// Server rows are compared with this numeric id to tell the user's own messages; the uuid would
// not serve there.
std::optional<QString> ChatListNotifier::_getCurrentNumericId() const {
    const std::optional<User> user = _currentUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// The list is changed first and the store write only queued, so the move shows without waiting for
// the database.
void ChatListNotifier::_moveToTop(const ChatItem &row) {
    if (_isDisposed) return;
    _placeFirst(row, false);
    _updateChatInCache(row);
}

// For a pinned row, leaveOtherList decides whether rows of the same id are taken out of the
// regular section. An unpinned row is always taken out of the pinned one.
void ChatListNotifier::_placeFirst(const ChatItem &row, bool leaveOtherList) {
    if (_replaceOnlyRow(row, true)) return;
    if (row.isPinned)
        _publish(_state.copyWith({.pinnedChats = withRowFirst(row, _state.pinnedChats),
                                  .regularChats = leaveOtherList ? withoutRowsOf(_state.regularChats, row.id)
                                                                 : _state.regularChats}));
    else
        _publish(_state.copyWith({.pinnedChats = withoutRowsOf(_state.pinnedChats, row.id),
                                  .regularChats = withRowFirst(row, _state.regularChats)}));
}

// The row keeps its place and its section, whatever its isPinned says. An id that is not listed
// changes no row, but its record is still written.
void ChatListNotifier::updateChat(const ChatItem &row) {
    if (_isDisposed) return;
    if (!_replaceOnlyRow(row, false)) {
        _publish(_state.copyWith(eachList(_state, [&](const ChatRows &list) {
            return withRowsOf(list, row.id, [&](const ChatItem &) { return row; });
        })));
    }
    _updateChatInCache(row);
}

// Writes this one record and leaves the others alone, unlike the full rewrite after a load.
void ChatListNotifier::_updateChatInCache(const ChatItem &row) {
    auto alive = _lifetime.guard();
    scheduler().post([alive, row] {
        if (!alive) return;
        localDatabase().chatModels().put(row.toChatModel(scheduler().now())).then([](const DbResult<void> &r) {
            if (!r.ok()) LOG_LINE("Chat", QStringLiteral("Failed to update chat in cache: ") + r.error());
        });
    });
}

// Does not look for an older row of the same id, so passing a listed chat would show it twice.
void ChatListNotifier::_putFirstInRegular(const ChatItem &row) {
    ChatRows regular;
    regular.reserve(_state.regularChats.size() + 1);
    regular.append(row);
    regular.append(_state.regularChats);
    _publish(_state.copyWith({.regularChats = std::move(regular)}));
}

void ChatListNotifier::_removeRows(const QString &chatId) {
    _publish(_state.copyWith(eachList(_state, [&](const ChatRows &list) { return withoutRowsOf(list, chatId); })));
}

// Changes only the shown list; the stored record stays until a rewrite after a load leaves it out.
void ChatListNotifier::removeChat(const QString &chatId) {
    if (_isDisposed) return;
    _removeRows(chatId);
}

// The mark lives in the shown row only, as toChatModel does not write it to the record.
void ChatListNotifier::markChatDissolved(const QString &chatId) {
    if (_isDisposed) return;
    _publish(_state.copyWith(eachList(_state, [&](const ChatRows &list) {
        return withRowsOf(list, chatId, [](const ChatItem &r) { return r.copyWith({.isDissolved = true}); });
    })));
}

void ChatListNotifier::updateLastMessage(const QString &chatId, const QString &text, MessageContentType type) {
    const std::optional<ChatItem> row = _findChatById(chatId);
    if (!row) return;
    ChatItem next = row->copyWith(
        {.lastMessage = text, .lastMessageTime = scheduler().now(), .lastMessageType = type, .isSentByMe = true});
    // copyWith treats an unset field as unchanged, so the old sender has to be cleared directly on
    // the result.
    next.lastMessageSender.reset(); // the user's own message carries no sender name
    _moveToTop(next);
}

} // namespace lirune
