#include "features/chat/providers/chat_by_id_provider.h"

#include "core/services/session/session_scoped.h"
#include "features/chat/providers/chat_list_notifier.h"

namespace lirune {

const Family<ChatById, QString> chatByIdProvider{
    "chatByIdProvider",
    [](AppContainer &c, const QString &chatId) { return makeQObject<ChatById>(c.read(chatListProvider), chatId); },
    KeepAlive::always()};
// Rows of the discarded list.
const session::EndOfSession chatsByIdEnd{session::EndStep::chatsById, session::invalidating(chatByIdProvider)};


ChatById::ChatById(std::shared_ptr<ChatListNotifier> list, QString chatId) : _list(list), _chatId(std::move(chatId)) {
    _connection = QObject::connect(list.get(), &ChatListNotifier::stateChanged, this, [this] { update(); });
    if (const ChatItem *row = list->rowInMap(_chatId)) _value = *row;
    _version = list->lastChange().version;
}

ChatById::~ChatById() { QObject::disconnect(_connection); }

void ChatById::update() {
    auto list = _list.lock();
    if (!list) return;
    // One row changed since the state read last: another chat's leaves
    // this one as it was, and this chat's is that row.
    const ChatListChange &change = list->lastChange();
    const bool oneRow = change.isOneRow() && change.version == _version + 1;
    _version = change.version;
    if (oneRow && change.chatId != _chatId) return;
    const ChatItem *row = oneRow ? &list->rowAt(change.to) : list->rowInMap(_chatId);
    if (!row) {
        if (!_value) return;
        _value.reset();
    } else {
        if (_value && *_value == *row) return;
        _value = *row;
    }
    Q_EMIT changed();
}

void ChatById::dispose() {
    QObject::disconnect(_connection);
    _list.reset();
    if (!_value) return;
    _value.reset(); // nothing of a discarded list stays on screen
    Q_EMIT changed();
}

} // namespace lirune
