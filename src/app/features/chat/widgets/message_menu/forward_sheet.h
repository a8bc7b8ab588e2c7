#pragma once

#include "core/async/listeners.h"
#include "core/async/shared_future.h"
#include "features/chat/providers/chat_item.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <memory>

class QLabel;

namespace lirune {

class ChatListNotifier;
class ListAvatarPictures;
namespace ui {
class VirtualListView;
}

// The sheet that picks the chat a message goes to: a drag handle, the
// title, and the user's chats in the chat list's order (pinned first)
// without the open one, following the list while the sheet is open. A click
// on a row closes the sheet with that row's id and name (a QStringList);
// dismissing it answers nothing.
class ForwardSheet final : public QWidget {
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kAvatarSize = 48;

    ForwardSheet(QString title, QString openChatId, std::shared_ptr<ChatListNotifier> chats, int preferredHeight);
    ~ForwardSheet() override;

    // Opens the sheet over `context`'s window at `heightFraction` of its height.
    static SharedFuture<QVariant> show(QWidget *context, const QString &title, const QString &openChatId,
                                       std::shared_ptr<ChatListNotifier> chats, double heightFraction);

    QSize sizeHint() const override;
    const QList<ChatItem> &rows() const { return _rows; }
    ui::VirtualListView *list() const { return _list; }
    QString title() const;

private:
    class Rows;
    void refresh();

    QString _openChatId;
    std::shared_ptr<ChatListNotifier> _chats;
    int _preferredHeight;
    QList<ChatItem> _rows;
    QLabel *_title = nullptr;
    ui::VirtualListView *_list = nullptr;
    std::unique_ptr<Rows> _adapter;
    std::unique_ptr<ListAvatarPictures> _pictures;
    Listeners<int, QPoint>::Subscription _clicks;
    QMetaObject::Connection _chatsChanged;
};

} // namespace lirune
