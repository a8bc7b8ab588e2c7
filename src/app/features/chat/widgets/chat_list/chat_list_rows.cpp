/*
 * Feeds a virtual list with chat rows and turns each new state into the cheapest update that fits.
 * apply() compares the ids of the held and new rows through orderChange(), then repaints changed
 * rows, moves one row, or reloads from a scroll anchor. applyRow() does the same for a single
 * known row. In each case _rows is updated first, then the view is told, then the subscribers, so
 * whoever reads back through this adapter finds the new data. paintRow() joins the chat with the
 * selection, official and swipe state, and hands it to ChatListItem.
 */
#include "features/chat/widgets/chat_list/chat_list_rows.h"

#include "core/theme/app_theme.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "shared/widgets/avatar_painter.h"

#include <QPainter>
#include <algorithm>

namespace lirune {

ChatListRows::ChatListRows(ui::VirtualListView *view)
    : _view(view), _pictures([view] { view->viewport()->update(); }) {}

ChatListRows::~ChatListRows() = default;

namespace {

// Rows of a new state are mostly the current rows themselves, or share
// their id's text: the same characters are not compared again.
bool sameId(const ChatItem &a, const ChatItem &b) {
    // Cheapest test first: same object, then shared string data, and the characters last.
    return &a == &b || a.id.constData() == b.id.constData() || a.id == b.id;
}

// How the ids of `next` stand against those of `current`: in the same
// order, one row taken out and put back elsewhere (from, to), or otherwise.
struct OrderChange {
    bool same = false;
    int from = -1, to = -1; // a single row moved
};

// Trims the equal rows at both ends and tests whether the rest is a rotation by one place.
// [A,B,C,D] to [C,A,B,D] leaves first = 0 and last = 2; C came from 2, A and B slid down by one,
// so the result is from 2 to 0.
OrderChange orderChange(const ChatRows &current, const ChatRows &next) {
    const qsizetype n = current.size();
    if (next.size() != n) return {};
    qsizetype first = 0;
    while (first < n && sameId(current[first], next[first])) ++first;
    if (first == n) return {.same = true};
    // Needs no lower bound: the ids differ at `first`, so the scan stops there at the latest.
    qsizetype last = n - 1;
    while (sameId(current[last], next[last])) --last;
    const auto shifted = [&](qsizetype from, qsizetype to, qsizetype by) {
        for (qsizetype i = from; i <= to; ++i)
            if (!sameId(next[i], current[i + by])) return false;
        return true;
    };
    // Moved up: the row at `last` now stands at `first`, the rows between one lower.
    if (sameId(next[first], current[last]) && shifted(first + 1, last, -1)) return {.from = int(last), .to = int(first)};
    // Moved down: the row at `first` now stands at `last`.
    if (sameId(next[last], current[first]) && shifted(first, last - 1, 1)) return {.from = int(first), .to = int(last)};
    return {};
}

} // namespace

void ChatListRows::apply(const ChatRows &rows) {
    const OrderChange change = orderChange(_rows, rows);
    if (change.from >= 0) {
        _rows = rows;
        _view->rowMoved(change.from, change.to);
        _rowMoved.notify(change.from, change.to);
        return;
    }
    if (!change.same) {
        // The anchor describes the old layout, so it is captured before _rows changes.
        const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
        _rows = rows;
        _view->reload(anchor);
        _rebuilt.notify();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The handles are compared before the chats, so a row shared by both states costs no deep
        // comparison.
        if (rows.rowAt(i) == _rows.rowAt(i) || rows[i] == _rows[i]) continue;
        _rows.replace(i, rows.rowAt(i));
        repaintRow(int(i));
        _rowChanged.notify(int(i));
    }
}

bool ChatListRows::applyRow(int from, int to, const ChatRows::Row &row) {
    const int n = rowCount();
    if (!row || from < 0 || from >= n || to < 0 || to >= n || _rows.at(from).id != row->id) return false;
    if (from == to) {
        if (_rows.rowAt(from) == row || _rows.at(from) == *row) return true;
        _rows.replace(from, row);
        repaintRow(from);
        _rowChanged.notify(from);
        return true;
    }
    // Replaced before it is moved, so the view and the subscribers find the new content at `to`.
    _rows.replace(from, row);
    _rows.move(from, to);
    _view->rowMoved(from, to);
    _rowMoved.notify(from, to);
    return true;
}

void ChatListRows::setSelected(const std::optional<QString> &chatId) {
    if (chatId == _selected) return;
    // Looked up before _selected is overwritten. A chat that is not in the list gives -1, which
    // repaintRow() ignores.
    const int before = _selected ? indexOf(*_selected) : -1;
    _selected = chatId;
    repaintRow(before);
    if (chatId) repaintRow(indexOf(*chatId));
}

void ChatListRows::setOfficial(QSet<QString> users, QSet<QString> chats) {
    _officialUsers = std::move(users);
    _officialChats = std::move(chats);
    _view->viewport()->update();
}

int ChatListRows::indexOf(const QString &chatId) const {
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (_rows[i].id == chatId) return int(i);
    return -1;
}

bool ChatListRows::isOfficial(const ChatItem &chat) const {
    if (chat.type == ChatItemType::private_) return chat.targetUuid && _officialUsers.contains(*chat.targetUuid);
    return _officialChats.contains(chat.id);
}

void ChatListRows::repaintRow(int row) const {
    if (row < 0 || row >= rowCount()) return;
    const QRect r = _view->rowRect(row);
    if (!r.isEmpty()) _view->viewport()->update(r);
}

// Derived from the id and not the position, so a chat keeps its key when its row moves.
quint64 ChatListRows::rowKey(int row) const { return qHash(_rows[row].id); }
int ChatListRows::measureRow(int, int) const { return ChatListItem::kHeight; }
int ChatListRows::estimatedRowHeight() const { return ChatListItem::kHeight; }
bool ChatListRows::isRowSelected(int row) const { return _selected && _rows[row].id == *_selected; }

void ChatListRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const {
    const ChatItem &chat = _rows[row];
    ChatListItem::Look look;
    look.dark = theme::AppTheme::isDark();
    look.selected = state.selected;
    look.hovered = state.hovered;
    look.official = isOfficial(chat);
    look.offset = _offsetOf ? _offsetOf(chat.id) : 0.0;
    AvatarSpec spec;
    spec.imageUrl = chat.avatar.value_or(QString());
    spec.size = ChatListItem::kAvatar;
    spec.borderRadius = ChatListItem::kAvatarRadius;
    const QImage picture = spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec);
    // Painted before the row, which then covers it except where the content has been shifted away.
    if (look.offset > 0 && _paintBehind) _paintBehind(p, rect, chat);
    ChatListItem::paint(p, rect, chat, look, picture);
}

} // namespace lirune
