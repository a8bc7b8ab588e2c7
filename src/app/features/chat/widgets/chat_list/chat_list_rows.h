#pragma once

#include "core/async/listeners.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_rows.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

namespace lirune {

// The rows of the chat list page in a virtual list: pinned chats, then the
// others, in the chat list's order. A new state whose ids stand in the same
// order repaints only the rows whose chat changed; one row moved elsewhere
// (a chat going to the top with a new message) moves that row in the list;
// any other change (a row added or removed, several moved) lays the list out
// again, keeping the row in view where it was.
class ChatListRows final : public ui::VirtualListAdapter {
public:
    explicit ChatListRows(ui::VirtualListView *view);
    ~ChatListRows() override;

    void apply(const ChatRows &rows);
    // The row at `from` (of row.id) replaced by `row` at `to`, the rows
    // between shifted by one place; false, with nothing changed, when the
    // row at `from` is of another id.
    bool applyRow(int from, int to, const ChatRows::Row &row);
    void setSelected(const std::optional<QString> &chatId);
    void setOfficial(QSet<QString> users, QSet<QString> chats);
    // The content offset of a row (mobile swipe); none: 0 for every row.
    void setOffsetOf(std::function<double(const QString &)> offsetOf) { _offsetOf = std::move(offsetOf); }
    // Paints what lies behind a swiped row (its action buttons).
    void setPaintBehind(std::function<void(QPainter &, const QRect &, const ChatItem &)> paint) {
        _paintBehind = std::move(paint);
    }

    const ChatRows &rows() const { return _rows; }
    int indexOf(const QString &chatId) const;
    // A private chat whose peer uuid is an official user; a group or channel
    // whose id is an official chat.
    bool isOfficial(const ChatItem &chat) const;
    void repaintRow(int row) const;
    void repaintChat(const QString &chatId) const { repaintRow(indexOf(chatId)); }

    // Told after one row was repainted for a change of its chat, after one row
    // moved (from, to), and after the list was laid out again.
    [[nodiscard]] Listeners<int>::Subscription onRowChanged(std::function<void(int)> fn) {
        return _rowChanged.add(std::move(fn));
    }
    [[nodiscard]] Listeners<int, int>::Subscription onRowMoved(std::function<void(int, int)> fn) {
        return _rowMoved.add(std::move(fn));
    }
    [[nodiscard]] Listeners<>::Subscription onRebuilt(std::function<void()> fn) { return _rebuilt.add(std::move(fn)); }

    int rowCount() const override { return int(_rows.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override;
    bool isRowSelected(int row) const override;
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    ui::VirtualListView *_view;
    ChatRows _rows;
    std::optional<QString> _selected;
    QSet<QString> _officialUsers;
    QSet<QString> _officialChats;
    std::function<double(const QString &)> _offsetOf;
    std::function<void(QPainter &, const QRect &, const ChatItem &)> _paintBehind;
    mutable ListAvatarPictures _pictures;
    Listeners<int> _rowChanged;
    Listeners<int, int> _rowMoved;
    Listeners<> _rebuilt;
};

} // namespace lirune
