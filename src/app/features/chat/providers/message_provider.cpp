/*
 * Builds three linked providers for a chat: its message list, a map of that list by id, and single
 * messages picked from the map. Each derived object holds a reference to its source and listens to
 * its signal, so a change runs from the list's stateChanged through rebuild to refresh. The map
 * announces each rebuild, and the single message drops those that leave its item equal. Disposing
 * cuts the signal before the reference is released.
 */
#include "features/chat/providers/message_provider.h"

#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/session/session_scoped.h"
#include "features/chat/providers/message_list_notifier.h"

namespace lirune {

const Family<MessageListNotifier, QString> messageListProvider{
    "messageListProvider",
    [](AppContainer &c, const QString &chatId) {
        const AuthState &auth = c.read(authServiceProvider)->state();
        // With nobody signed in the notifier gets an empty uuid. The value is copied once, when
        // the notifier is built.
        const QString uuid = auth.user ? auth.user->uuid : QString();
        return makeQObject<MessageListNotifier>(chatId, c.read(chatServiceProvider), c.read(webSocketServiceProvider),
                                                c.read(apiClientProvider), uuid);
    },
    KeepAlive::seconds(30)};
const session::EndOfSession messageListsEnd{session::EndStep::messageLists, session::invalidating(messageListProvider)};


const Family<MessageMap, QString> messageMapProvider{
    "messageMapProvider",
    [](AppContainer &c, const QString &chatId) { return makeQObject<MessageMap>(c.watch(messageListProvider, chatId)); },
    KeepAlive::none()};

const Family<MessageById, std::pair<QString, QString>> messageByIdProvider{
    "messageByIdProvider",
    [](AppContainer &c, const std::pair<QString, QString> &key) {
        return makeQObject<MessageById>(c.watch(messageMapProvider, key.first), key.second);
    },
    KeepAlive::none()};

MessageMap::MessageMap(FamilyRef<MessageListNotifier> list) : _list(std::move(list)) {
    connect(_list.get(), &MessageListNotifier::stateChanged, this, &MessageMap::rebuild);
    rebuild();
}

void MessageMap::rebuild() {
    // The reference is empty once dispose() has run.
    if (!_list) return;
    QHash<QString, MessageItem> next;
    next.reserve(_list->state().size());
    for (const MessageItem &item : _list->state()) next.insert(item.id, item);
    // The map is replaced as a whole, so ids that left the list disappear with it.
    _map = std::move(next);
    Q_EMIT changed();
}

void MessageMap::dispose() {
    // The list may have other holders and go on signalling, so giving up the reference alone would
    // not stop the calls to rebuild.
    if (_list) disconnect(_list.get(), nullptr, this, nullptr);
    _list.reset();
}

MessageById::MessageById(FamilyRef<MessageMap> map, QString id) : _map(std::move(map)), _id(std::move(id)) {
    connect(_map.get(), &MessageMap::changed, this, &MessageById::refresh);
    if (auto it = _map->map().constFind(_id); it != _map->map().constEnd()) _item = *it;
}

void MessageById::refresh() {
    if (!_map) return;
    std::optional<MessageItem> next;
    if (auto it = _map->map().constFind(_id); it != _map->map().constEnd()) next = *it;
    // Absence counts as a value: a message that vanishes from the map turns the item empty and
    // signals once, and later rebuilds without it stay silent.
    if (next == _item) return;
    _item = std::move(next);
    Q_EMIT changed();
}

void MessageById::dispose() {
    if (_map) disconnect(_map.get(), nullptr, this, nullptr);
    _map.reset();
}

} // namespace lirune
