#pragma once

#include "core/di/app_container.h"
#include "features/chat/providers/message_item.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

namespace lirune {

class MessageListNotifier;

// The message list of a chat: built on its first reader with the chat
// service, the WebSocket service, the REST client and the signed-in user's
// uuid; kept 30 s after its last reader left. Logout invalidates the family.
extern const Family<MessageListNotifier, QString> messageListProvider;

// One chat's messages by id, rebuilt from its list on every change (a later
// item with the same id wins). Holds a reader on the list while it lives.
class MessageMap : public QObject {
    Q_OBJECT
public:
    explicit MessageMap(FamilyRef<MessageListNotifier> list);
    const QHash<QString, MessageItem> &map() const { return _map; }
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    FamilyRef<MessageListNotifier> _list;
    QHash<QString, MessageItem> _map;
};

extern const Family<MessageMap, QString> messageMapProvider;

// One message of a chat, for one row of the conversation screen: `changed`
// fires only when the item differs from the last one under item equality.
class MessageById : public QObject {
    Q_OBJECT
public:
    MessageById(FamilyRef<MessageMap> map, QString id);
    const std::optional<MessageItem> &item() const { return _item; }
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void refresh();
    FamilyRef<MessageMap> _map;
    QString _id;
    std::optional<MessageItem> _item;
};

// Keyed by (chat id, message id).
extern const Family<MessageById, std::pair<QString, QString>> messageByIdProvider;

} // namespace lirune
