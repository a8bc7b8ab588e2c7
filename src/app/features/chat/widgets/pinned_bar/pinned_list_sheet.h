#pragma once

#include "core/async/listeners.h"
#include "features/chat/providers/message_item.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;

namespace lirune {

namespace ui {
class VirtualListView;
}

// The sheet with every pin of a chat as it was when it opened, the last pin
// first: "置顶消息 (n)", "取消全部" for those who may manage the chat, and a
// row per pin with its sender, its preview and a close icon. A tap on a row
// closes the sheet with the pin's id; the close icon asks `onUnpin`;
// "取消全部" closes the sheet, then asks `onUnpinAll`.
class PinnedListSheet final : public QWidget {
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kMaxListHeight = 360;

    PinnedListSheet(QList<MessageItem> pins, bool canManage);
    ~PinnedListSheet() override;

    std::function<void(const QString &messageId)> onUnpin;
    std::function<void()> onUnpinAll;

    const QList<MessageItem> &rows() const { return _rows; }
    ui::VirtualListView *list() const { return _list; }
    QPushButton *unpinAllButton() const { return _unpinAll; }
    // The close icon of a row, in the row's coordinates.
    static QRect closeIconRect(int rowWidth);

    QSize sizeHint() const override;

private:
    class Rows;
    QList<MessageItem> _rows;
    ui::VirtualListView *_list = nullptr;
    QPushButton *_unpinAll = nullptr;
    std::unique_ptr<Rows> _adapter;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
