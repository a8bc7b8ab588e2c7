#include "features/chat/widgets/chat_list/chat_list_rows.h"

#include "core/theme/app_theme.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "shared/widgets/avatar_painter.h"

#include <QPainter>

namespace lirune {

ChatListRows::ChatListRows(ui::VirtualListView *view)
    : _view(view), _pictures([view] { view->viewport()->update(); }) {}

ChatListRows::~ChatListRows() = default;

void ChatListRows::apply(const QList<ChatItem> &rows) {
    bool sameOrder = rows.size() == _rows.size();
    for (qsizetype i = 0; sameOrder && i < rows.size(); ++i) sameOrder = rows[i].id == _rows[i].id;
    if (!sameOrder) {
        const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
        _rows = rows;
        _view->reload(anchor);
        _rebuilt.notify();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == _rows[i]) continue;
        _rows[i] = rows[i];
        repaintRow(int(i));
        _rowChanged.notify(int(i));
    }
}

void ChatListRows::setSelected(const std::optional<QString> &chatId) {
    if (chatId == _selected) return;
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
    if (look.offset > 0 && _paintBehind) _paintBehind(p, rect, chat);
    ChatListItem::paint(p, rect, chat, look, picture);
}

} // namespace lirune
