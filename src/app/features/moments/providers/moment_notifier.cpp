// The moments feed: state publishing, loading and paging, the moment pushes,
// reset and dispose. The actions on single moments are in
// moment_notifier_actions.cpp.
#include "features/moments/providers/moment_notifier.h"

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/websocket_service.h"
#include "core/services/notification_sound_service.h"

#include <QHash>
#include <exception>

namespace lirune {

namespace {

QString momentNotifierErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

QueryParameters momentPageQuery(qint64 page) {
    return {{QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("page_size"), QString::number(MomentNotifier::kPageSize)}};
}

} // namespace

// _structureHash is computed from _state, so _state must stay declared before it in the class:
// members are initialised in declaration order. The handlers are registered in the body, once
// every member they may touch exists.
MomentNotifier::MomentNotifier(std::shared_ptr<ApiClient> client, AppContainer &container)
    : _client(std::move(client)), _ref(container), _state(MomentState::initial()),
      _structureHash(momentsStructureHash(_state.moments)) {
    _setupWebSocketHandlers();
}

// dispose returns early on a second call, so an owner may call it before destruction. It has to
// run at the latest here, because the registered handlers capture this.
MomentNotifier::~MomentNotifier() { dispose(); }

// Every state change goes through here. The new state is in place before the first signal, so a
// slot that reads state() sees the new feed. Structure is announced first, then the single
// moments, then the general change.
void MomentNotifier::_publish(MomentState next) {
    if (_isDisposed) return;
    const MomentState previous = std::exchange(_state, std::move(next));
    QStringList changedIds;
    bool structure = false;
    // While both states share one list storage, as when only a flag or the unread count changed,
    // no moment can differ and the comparison is skipped.
    if (!previous.moments.isSharedWith(_state.moments)) {
        const qint64 hash = momentsStructureHash(_state.moments);
        structure = hash != _structureHash;
        _structureHash = hash;
        // Holds pointers into previous.moments, which are valid because previous lives until the
        // end of this call and is not modified. For a repeated id the first moment counts, here
        // and in the loop below. Going from [A, B] to [changed B, C] reports B and C; the removal
        // of A shows only through the structure hash.
        QHash<QString, const Moment *> before;
        before.reserve(previous.moments.size());
        for (const Moment &m : previous.moments)
            if (!before.contains(m.id)) before.insert(m.id, &m);
        QSet<QString> seen;
        for (const Moment &m : std::as_const(_state.moments)) {
            if (seen.contains(m.id)) continue;
            seen.insert(m.id);
            const Moment *old = before.value(m.id);
            if (!old || !(*old == m)) changedIds << m.id;
        }
    }
    if (structure) Q_EMIT structureChanged();
    for (const QString &id : std::as_const(changedIds)) Q_EMIT momentChanged(id);
    Q_EMIT stateChanged();
}

// One unreadable item throws and so rejects the whole page; the callers catch it. Without a "list"
// array the result is empty.
QList<Moment> MomentNotifier::_readMoments(const Json &data) {
    QList<Moment> out;
    const JsonReader r(data);
    if (const Json *list = r.array("list")) {
        out.reserve(qsizetype(list->size()));
        for (const Json &item : *list) out.append(Moment::fromJson(item));
    }
    return out;
}

// loadMoments sets isInitialized on failure too, so a later call does not retry a failed first
// load; that takes loadMoments or refresh. The topics are requested only after the feed has been
// answered.
QCoro::Task<void> MomentNotifier::initialize() {
    if (_isDisposed || _state.isInitialized) co_return;
    auto alive = _lifetime.guard();
    co_await loadMoments();
    if (!alive) co_return;
    co_await loadHotTopics();
}

QCoro::Task<void> MomentNotifier::loadMoments() {
    if (_isDisposed) co_return;
    auto alive = _lifetime.guard();
    auto client = _client;
    // Raising the number makes all earlier loads stale. If load 1 is still waiting when a refresh
    // becomes load 2, the answer to 1 finds 1 != 2 and leaves without touching the state, the
    // loading flag included, which load 2 will clear.
    const quint64 generation = ++_generation;
    _publish(_state.copyWith({.isLoading = true}));
    _page = 1;
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/moment/list"), momentPageQuery(1));
    if (!alive || generation != _generation) co_return; // a newer load owns the feed
    if (r.code != 0 || !r.data) {
        _publish(_state.copyWith({.isLoading = false, .error = r.message, .isInitialized = true}));
        co_return;
    }
    try {
        QList<Moment> moments = _readMoments(*r.data);
        // A full page of 20 is taken to mean that more may follow; 19 or fewer ends the paging.
        const bool full = moments.size() >= kPageSize;
        _publish(_state.copyWith(
            {.moments = std::move(moments), .isLoading = false, .hasMore = full, .isInitialized = true}));
    } catch (const std::exception &e) {
        _publish(_state.copyWith({.isLoading = false, .error = momentNotifierErrorText(e), .isInitialized = true}));
    }
}

QCoro::Task<void> MomentNotifier::refresh() { co_await loadMoments(); }

QCoro::Task<void> MomentNotifier::loadMoreMoments() {
    if (_isDisposed || _state.isLoadingMore || !_state.hasMore) co_return;
    auto alive = _lifetime.guard();
    auto client = _client;
    // Only remembers the generation and does not raise it: a next page must not invalidate a
    // first-page load.
    const quint64 generation = _generation;
    _publish(_state.copyWith({.isLoadingMore = true}));
    const qint64 page = ++_page;
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/moment/list"), momentPageQuery(page));
    if (!alive) co_return;
    if (generation != _generation) {
        // A first-page load started meanwhile: this page belongs to the list
        // it replaced, and the page number is already back at 1.
        _publish(_state.copyWith({.isLoadingMore = false}));
        co_return;
    }
    if (r.code != 0 || !r.data) {
        // Gives the number back so the next attempt asks for the same page: a failed page 2
        // returns _page to 1. The branch above must not do this, because the newer load has
        // already set 1 and the result would be 0.
        --_page;
        _publish(_state.copyWith({.isLoadingMore = false}));
        co_return;
    }
    try {
        // Reads the whole page before the feed is touched, so a bad item leaves the list as it
        // was. The current list is taken after the wait, which keeps likes and removals made in
        // the meantime.
        const QList<Moment> more = _readMoments(*r.data);
        QList<Moment> moments = _state.moments;
        moments.append(more);
        _publish(_state.copyWith(
            {.moments = std::move(moments), .isLoadingMore = false, .hasMore = more.size() >= kPageSize}));
    } catch (const std::exception &) {
        --_page;
        _publish(_state.copyWith({.isLoadingMore = false}));
    }
}

// A failure leaves the present topics in place and sets no error in the state, so it does not
// disturb the feed.
QCoro::Task<void> MomentNotifier::loadHotTopics() {
    if (_isDisposed) co_return;
    auto alive = _lifetime.guard();
    auto client = _client;
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/moment/topics/hot"));
    if (!alive || r.code != 0 || !r.data) co_return;
    try {
        QList<Topic> topics;
        const JsonReader reader(*r.data);
        if (const Json *list = reader.array("list"))
            for (const Json &item : *list) topics.append(Topic::fromJson(item));
        _publish(_state.copyWith({.hotTopics = std::move(topics)}));
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("Load hot topics failed: ") + momentNotifierErrorText(e));
    }
}

// Builds a new list even when the id is absent. The kept copies still share their text lists and
// compare equal, so in that case only stateChanged is emitted.
void MomentNotifier::removeMomentLocally(const QString &momentId) {
    QList<Moment> kept;
    for (const Moment &m : std::as_const(_state.moments))
        if (m.id != momentId) kept.append(m);
    _publish(_state.copyWith({.moments = std::move(kept)}));
}

void MomentNotifier::removeUserMomentsLocally(const QString &userId) {
    QList<Moment> kept;
    for (const Moment &m : std::as_const(_state.moments))
        if (m.userId != userId) kept.append(m);
    _publish(_state.copyWith({.moments = std::move(kept)}));
}

void MomentNotifier::incrementUnreadCount() { _publish(_state.copyWith({.unreadCount = _state.unreadCount + 1})); }

void MomentNotifier::clearUnreadCount() { _publish(_state.copyWith({.unreadCount = 0})); }

// The returned ids are kept because dispose needs them to unregister. If the service cannot be
// read, _wsService stays null and the feed works without pushes.
void MomentNotifier::_setupWebSocketHandlers() {
    try {
        _wsService = _ref.read(webSocketServiceProvider);
        const auto add = [this](const char *type, NotificationType kind) {
            _handlerIds << _wsService->registerHandler(QString::fromLatin1(type), [this, kind](const Json &) {
                if (!_isDisposed) _handleMomentNotification(kind);
            });
        };
        add("moment_like", NotificationType::momentLike);
        add("moment_comment", NotificationType::momentComment);
        add("moment_reply", NotificationType::momentReply);
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("设置动态 WebSocket 处理器失败: ") + momentNotifierErrorText(e));
    }
}

// Counts first, so an exception from the sound service cannot lose the unread mark.
void MomentNotifier::_handleMomentNotification(NotificationType type) {
    incrementUnreadCount();
    try {
        _ref.read(notificationSoundServiceProvider)->playNotification(type); // not awaited
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("Play notification sound failed: ") + momentNotifierErrorText(e));
    }
}

void MomentNotifier::reset() {
    _page = 1;
    // Raised rather than set back to 0, so a waiting load can never match the number again.
    ++_generation; // answers of loads started before the reset belong to the old account
    _inFlight.clear();
    _publish(MomentState::initial());
}

void MomentNotifier::dispose() {
    if (_isDisposed) return;
    // Set before the cleanup, so a push handler or _publish called from here on does nothing.
    _isDisposed = true;
    if (_wsService) {
        for (const QString &id : std::as_const(_handlerIds)) _wsService->unregisterHandler(id);
        _handlerIds.clear();
        _wsService.reset();
    }
    _inFlight.clear();
    // Turns the guards held by suspended coroutines false, so after their wait they leave the
    // members alone.
    _lifetime.end();
}

} // namespace lirune
