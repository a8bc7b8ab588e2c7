#pragma once

#include "core/ui/virtual_list.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

class AppContainer;
class ListAvatarPictures;
struct ChatItem;
struct ContactItem;

// One friend a contact card can be sent to.
struct FriendItem {
    QString id;
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> username; // contacts only
    bool operator==(const FriendItem &) const = default;
};

// The contacts (uuid, else id) followed by the partners of private chats
// that carry a peer id (uuid, else numeric id), each listed once: an entry
// whose id or name was seen before is left out.
QList<FriendItem> friendItems(const QList<ContactItem> &contacts, const QList<ChatItem> &chats);

// The sheet that picks a friend: a drag handle, "选择好友" with a close
// button, and the painted list (avatar, name, "@" user name). It follows the
// contact and chat lists while open. A tap runs onSelected with the friend's
// id and name.
class FriendSelectorSheet final : public QWidget, private ui::VirtualListAdapter {
public:
    FriendSelectorSheet(AppContainer &container, std::function<void(QString, QString)> onSelected,
                        QWidget *parent = nullptr);
    ~FriendSelectorSheet() override;

    const QList<FriendItem> &items() const { return _items; }
    ui::VirtualListView *list() const { return _list; }
    void choose(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _reload();
    int rowCount() const override { return int(_items.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int, int) const override { return 64; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

    AppContainer &_container;
    std::function<void(QString, QString)> _onSelected;
    QList<FriendItem> _items;
    ui::VirtualListView *_list;
    QWidget *_empty;
    std::unique_ptr<ListAvatarPictures> _pictures;
    Listeners<int, QPoint>::Subscription _clicks;
    QList<QMetaObject::Connection> _connections;
};

} // namespace lirune
