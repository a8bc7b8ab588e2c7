#pragma once

#include "core/di/app_container.h"
#include "features/chat/providers/chat_item.h"

#include <QMetaObject>
#include <QObject>
#include <memory>
#include <optional>

namespace lirune {

class ChatListNotifier;

// One row of the chat list, followed by id: `changed` is raised only when the
// row is no longer equal (ChatItem equality) to the one before, so a screen
// that shows one chat ignores the list's other changes.
class ChatById : public QObject {
    Q_OBJECT
public:
    ChatById(std::shared_ptr<ChatListNotifier> list, QString chatId);
    ~ChatById() override;

    const QString &chatId() const { return _chatId; }
    // The row, or none while the list has no row of this id.
    const std::optional<ChatItem> &value() const { return _value; }
    // Stops following the list (logout discards it with the list).
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void update();

    std::weak_ptr<ChatListNotifier> _list;
    QString _chatId;
    std::optional<ChatItem> _value;
    qint64 _version = -1; // of the list's state read last
    QMetaObject::Connection _connection;
};

// Members live as long as the container (or until logout discards them).
extern const Family<ChatById, QString> chatByIdProvider;

} // namespace lirune
