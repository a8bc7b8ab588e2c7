/*
 * Keeps one list of contacts in step with three sources: the local store, the server's list and
 * pushes over the web socket. A full load publishes the stored contacts first, then the server's
 * answer, and finally rewrites the store; a silent refresh skips the first step once a list is
 * loaded. Pushes edit a copy of the current list and publish it whole. Coroutines take a lifetime
 * guard before they suspend and test it before touching members again, because the notifier may be
 * disposed in between.
 */
#include "shared/providers/contact_list_notifier.h"

#include "core/async/scheduler.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/websocket_service.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/user_model.h"
#include "core/utils/path_segment.h"

#include <exception>

namespace lirune {

const Provider<ContactListNotifier> contactListProvider{
    "contactListProvider", [](AppContainer &c) {
        return makeQObject<ContactListNotifier>(c.read(apiClientProvider), c.read(webSocketServiceProvider));
    }};
const session::EndOfSession contactsEnd{session::EndStep::contacts, session::invalidating(contactListProvider)};

namespace {

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The contacts of a GET /contact/list answer, in the server's order. Throws
// JsonReadError when the data or any element cannot be read.
QList<ContactItem> contactsOf(const Json &data) {
    // An answer for which this is null yields an empty list, which the callers publish and store
    // like any other.
    const Json *list = JsonReader(data).array("list");
    QList<ContactItem> out;
    if (!list) return out;
    out.reserve(qsizetype(list->size()));
    for (const Json &e : *list) out.append(ContactItem::fromJson(e));
    return out;
}

// Replaces every stored contact with these (engine thread, one transaction).
void rewriteContacts(WriteTxn &t, const QList<UserModel> &records) {
    // Only records flagged as contacts are deleted, so contacts removed on the server disappear
    // while other stored users are left by this step. With no new records the delete runs alone
    // and leaves no stored contacts.
    t.userModels().deleteWhere(Query<UserModel>().filter(UserModelQueryFilter::isContactEqualTo(true)));
    if (!records.isEmpty()) t.userModels().putAll(records);
}

DbFuture<void> storeContacts(const QList<ContactItem> &contacts) {
    const Timestamp now = scheduler().now(); // one time for every record of the write
    QList<UserModel> records;
    records.reserve(contacts.size());
    for (const ContactItem &c : contacts) records.append(c.toUserModel(now));
    return localDatabase().writeTxn(&rewriteContacts, records);
}

// "Any value turned into text"; absent or null gives none.
std::optional<QString> anyText(const JsonReader &r, const char *key) { return r.idTextOrNull(key); }

} // namespace

ContactListNotifier::ContactListNotifier(std::shared_ptr<ApiClient> client, std::shared_ptr<WebSocketService> wsService)
    : _apiClient(std::move(client)), _wsService(std::move(wsService)) {
    _setupWebSocketHandlers();
    // A damaged local store replaced by an empty one: the list is fetched
    // and stored again, as at a start.
    _storeReplaced = localDatabase().onReplaced([this] { (void)refill(); });
}

ContactListNotifier::~ContactListNotifier() { dispose(); }

// May be called before the destructor, which calls it again; the flag makes the second call do
// nothing. The socket handlers capture a bare this, so they must be unregistered before the object
// goes. Ending the lifetime tells suspended coroutines, through their guards, to leave the members
// alone.
void ContactListNotifier::dispose() {
    if (_isDisposed) return;
    _isDisposed = true;
    if (_userStatusHandlerId) _wsService->unregisterHandler(*_userStatusHandlerId);
    if (_userProfileHandlerId) _wsService->unregisterHandler(*_userProfileHandlerId);
    _userStatusHandlerId.reset();
    _userProfileHandlerId.reset();
    _lifetime.end();
}

void ContactListNotifier::_publish(QList<ContactItem> next) {
    _state = std::move(next);
    Q_EMIT stateChanged();
}

// Only tests the interval; the caller sets _lastLoadTime when it really starts a request. The
// difference is in microseconds, hence the factor 1000: after a load at 0 ms a call at 499 ms is
// refused and one at 500 ms passes.
bool ContactListNotifier::_passThrottle() {
    const Timestamp now = scheduler().now();
    if (_lastLoadTime && now - *_lastLoadTime < kThrottleMs * 1000) return false;
    return true;
}

// _hasLoaded stays false when both store and server give nothing usable, so a later call tries
// again.
QCoro::Task<void> ContactListNotifier::initialize() {
    if (_hasLoaded) co_return;
    co_await loadFromServer();
}

// An empty store publishes nothing and leaves _hasLoaded false, whereas stored contacts alone are
// enough to count as loaded. A read error is logged and the caller goes on to the server.
QCoro::Task<void> ContactListNotifier::_loadContactListFromCache() {
    auto alive = _lifetime.guard();
    auto read = localDatabase().userModels().where().filter(UserModelQueryFilter::isContactEqualTo(true)).findAll();
    const DbResult<QList<UserModel>> records = co_await read;
    if (!alive) co_return;
    if (!records.ok()) {
        LOG_LINE("Contact", QStringLiteral("Failed to load from cache: ") + records.error());
        co_return;
    }
    if (records->isEmpty()) co_return;
    QList<ContactItem> contacts;
    contacts.reserve(records->size());
    for (const UserModel &m : records.value()) contacts.append(ContactItem::fromUserModel(m));
    _publish(std::move(contacts));
    _hasLoaded = true;
}

QCoro::Task<void> ContactListNotifier::loadFromServer() {
    if (_isDisposed || !_passThrottle()) co_return;
    // Stamped before the first suspension, so a second call arriving while this one waits is held
    // back by the throttle. A load that fails counts as well.
    _lastLoadTime = scheduler().now();
    auto alive = _lifetime.guard();
    co_await _loadContactListFromCache();
    if (!alive) co_return;
    try {
        // The local copy keeps the client alive until the request ends, even if the notifier is
        // destroyed meanwhile.
        auto client = _apiClient;
        const ApiResponse<Json> r = co_await client->get(QStringLiteral("/contact/list"));
        // A refused or empty answer leaves the list as it is, including contacts just shown from
        // the store.
        if (!alive || r.code != 0 || !r.data) co_return;
        const QList<ContactItem> contacts = contactsOf(*r.data);
        _publish(contacts);
        _hasLoaded = true;
        // From here on only locals and global services are used, so no further guard test is
        // needed after the write. A failed write is logged and the published list stays.
        auto write = storeContacts(contacts);
        const DbResult<void> stored = co_await write;
        if (!stored.ok()) LOG_LINE("Contact", QStringLiteral("Failed to cache contacts: ") + stored.error());
        QStringList avatars;
        for (const ContactItem &c : contacts)
            if (c.avatar && !c.avatar->isEmpty()) avatars.append(*c.avatar);
        AvatarCacheManager::prefetchUrls(avatars);
    } catch (const std::exception &e) {
        LOG_LINE("Contact", QStringLiteral("Load from server failed: ") + errorText(e));
    }
}

QCoro::Task<void> ContactListNotifier::refill() {
    if (_isDisposed || !_hasLoaded) co_return;
    // loadFromServer tests the throttle itself; with the old stamp in place, a store replaced
    // within 500 ms of the last load would stay empty.
    _lastLoadTime.reset();
    co_await loadFromServer();
}

QCoro::Task<void> ContactListNotifier::silentRefresh() {
    if (_isDisposed || !_passThrottle()) co_return;
    // Handed over before the stamp is set: loadFromServer repeats the throttle test and would
    // refuse at once if this call had already stamped the time.
    if (!_hasLoaded) {
        co_await loadFromServer();
        co_return;
    }
    _lastLoadTime = scheduler().now();
    auto alive = _lifetime.guard();
    try {
        auto client = _apiClient;
        const ApiResponse<Json> r = co_await client->get(QStringLiteral("/contact/list"));
        if (!alive || r.code != 0 || !r.data) co_return;
        const QList<ContactItem> contacts = contactsOf(*r.data);
        if (_hasListChanges(contacts)) _publish(contacts);
        // Stored also when nothing shown changed: the other fields may have.
        auto write = storeContacts(contacts);
        const DbResult<void> stored = co_await write;
        if (!stored.ok())
            LOG_LINE("Contact", QStringLiteral("Failed to cache contacts in silent refresh: ") + stored.error());
    } catch (const std::exception &e) {
        LOG_LINE("Contact", QStringLiteral("Silent refresh failed: ") + errorText(e));
    }
}

// Compares position by position, so the same contacts in another order count as a change. The size
// test comes first and keeps the index within both lists.
bool ContactListNotifier::_hasListChanges(const QList<ContactItem> &next) const {
    if (next.size() != _state.size()) return true;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ContactItem &a = _state[i];
        const ContactItem &b = next[i];
        if (a.id != b.id || a.name != b.name || a.avatar != b.avatar || a.isOnline != b.isOnline) return true;
    }
    return false;
}

// The id is taken by value because a reference could dangle once the coroutine suspends. The
// result tells only whether the server accepted, not whether the reload that follows succeeded.
QCoro::Task<bool> ContactListNotifier::addContact(QString userId) {
    auto alive = _lifetime.guard();
    auto client = _apiClient;
    Json body = Json::object();
    body["user_id"] = userId.toStdString();
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/contact/add"), std::move(body));
    if (r.code != 0) co_return false;
    if (alive) co_await loadFromServer();
    co_return true;
}

QCoro::Task<bool> ContactListNotifier::removeContact(QString contactId) {
    const std::optional<QString> segment = encodePathSegment(contactId);
    if (!segment) co_return false; // no id that could leave its path segment
    auto alive = _lifetime.guard();
    auto client = _apiClient;
    const ApiResponse<Json> r = co_await client->del(QStringLiteral("/contact/") + *segment);
    if (r.code != 0) co_return false;
    // Filters the list as it is after the answer, so pushes that arrived during the request are
    // kept. The caller may pass either the id or the uuid.
    if (alive) {
        QList<ContactItem> kept;
        for (const ContactItem &c : std::as_const(_state))
            if (c.id != contactId && c.uuid != contactId) kept.append(c);
        _publish(std::move(kept));
    }
    co_return true;
}

// Clears the loaded flag so that initialize() loads again. The throttle stamp stays, so a load
// within 500 ms of the previous one is still refused.
void ContactListNotifier::reset() {
    _publish({});
    _hasLoaded = false;
}

void ContactListNotifier::_setupWebSocketHandlers() {
    _userStatusHandlerId = _wsService->registerHandler(QStringLiteral("user_status"),
                                                       [this](const Json &frame) { _onUserStatus(frame); });
    _userProfileHandlerId = _wsService->registerHandler(QStringLiteral("user_profile"),
                                                        [this](const Json &frame) { _onUserProfile(frame); });
}

void ContactListNotifier::_onUserStatus(const Json &frame) {
    if (_isDisposed) return;
    const JsonReader r(frame);
    const std::optional<QString> userId = anyText(r, "user_id");
    const bool online = r.boolean("is_online");
    if (!userId) return;
    const Timestamp now = scheduler().now();
    QList<ContactItem> next = _state;
    for (ContactItem &c : next) {
        // Both ids are tried: a contact from the server can have a uuid different from its id,
        // while one from the store has the id in both places.
        if (c.uuid != userId && c.id != *userId) continue;
        ContactItemChanges changes;
        changes.isOnline = online;
        // The last-seen time is this device's clock at the moment the push arrives. Coming online
        // keeps the earlier time.
        if (!online) changes.lastSeen = now;
        c = c.copyWith(changes);
    }
    _publish(std::move(next));
}

void ContactListNotifier::_onUserProfile(const Json &frame) {
    if (_isDisposed) return;
    const JsonReader r(frame);
    const std::optional<QString> userId = anyText(r, "user_id");
    std::optional<QString> avatar = r.textOrNull("avatar");
    if (!userId) return;
    // Made absolute as in ContactItem::fromJson, so pushed and loaded avatars compare equal when
    // they name the same file.
    if (avatar && !avatar->isEmpty()) avatar = ApiConfig::getMediaUrl(*avatar);
    ContactItemChanges changes;
    const std::optional<QString> name = r.has("nickname") ? anyText(r, "nickname") : anyText(r, "name");
    // An empty name is ignored and the contact keeps the one it has. Fields missing from the push
    // stay none in the changes and leave the contact's values alone.
    if (name && !name->isEmpty()) changes.name = name;
    changes.username = anyText(r, "username");
    changes.avatar = avatar; // an empty text empties the avatar
    changes.bio = anyText(r, "bio");
    changes.nicknameColor = anyText(r, "nickname_color");
    changes.emojiAvatar = anyText(r, "emoji_avatar");
    QList<ContactItem> next = _state;
    for (ContactItem &c : next)
        if (c.uuid == userId || c.id == *userId) c = c.copyWith(changes);
    _publish(std::move(next));
}

} // namespace lirune
