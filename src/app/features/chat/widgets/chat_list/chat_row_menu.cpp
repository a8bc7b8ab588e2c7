/*
 * Shows a popup menu for one chat as a widget covering the whole overlay, with the visible panel
 * as a rectangle painted inside it. Opening builds the entries from the chat's state, places the
 * panel near the requested point and takes the keyboard focus. Painting and hit testing share the
 * same entry rectangles, so the two can't drift apart. Mouse input resolves to an entry index, and
 * choosing or cancelling both end in the same closing step, which takes effect once.
 */
#include "features/chat/widgets/chat_list/chat_row_menu.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/overlay_host.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/utils/chat_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

QList<ChatRowMenu::Entry> ChatRowMenu::entries(const ChatItem &chat) {
    // Both directions carry SwipeAction::read, so the receiver can't tell from the action alone
    // whether to mark as read or unread.
    const bool read = chat.unreadCount > 0;
    return {
        {chat_texts::text(read ? u"chat_mark_read" : u"chat_mark_unread"),
         read ? ChatListIcon::markRead : ChatListIcon::markUnread, theme::kAccent, SwipeAction::read},
        {chat_texts::text(chat.isPinned ? u"unpin" : u"pin"),
         chat.isPinned ? ChatListIcon::pinOutline : ChatListIcon::pin, 0xFF8E8E93, SwipeAction::pin},
        {chat_texts::text(chat.isMuted ? u"unmute" : u"mute"),
         chat.isMuted ? ChatListIcon::bellRing : ChatListIcon::bellOff, 0xFFFF9500, SwipeAction::mute},
        {chat_texts::text(u"delete"), ChatListIcon::bin, 0xFFE53935, SwipeAction::delete_},
    };
}

ChatRowMenu *ChatRowMenu::open(QWidget *context, const QPoint &globalPos, const ChatItem &chat,
                               std::function<void(SwipeAction)> onChosen) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host || !host->widget()) return nullptr;
    auto *menu = new ChatRowMenu(host->widget(), entries(chat), std::move(onChosen));
    host->insert(menu);
    // 2 * 6 + 4 * 48 + 16 = 220 px high. The 4 must match the number of entries.
    const QSize size(kWidth, kPadding * 2 + 4 * kEntryHeight + kDividerHeight);
    QPoint at = host->widget()->mapFromGlobal(globalPos);
    const QSize area = host->widget()->size();
    // The outer max wins when the window is smaller than the panel. With a panel 200 wide, x = 900
    // becomes 800 in a window 1000 wide, and 0 in one 150 wide.
    at.setX(std::max(0, std::min(at.x(), area.width() - size.width())));
    at.setY(std::max(0, std::min(at.y(), area.height() - size.height())));
    menu->_panel = QRect(at, size);
    menu->show();
    menu->raise();
    menu->setFocus();
    return menu;
}

ChatRowMenu::ChatRowMenu(QWidget *host, QList<Entry> entries, std::function<void(SwipeAction)> onChosen)
    : QWidget(host), _entries(std::move(entries)), _onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("chatRowMenu"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Filling the host lets clicks beside the panel arrive here, and lets the panel's host
    // coordinates serve as this widget's own.
    setGeometry(host->rect());
}

QRect ChatRowMenu::entryRect(int index) const {
    int y = _panel.top() + kPadding + index * kEntryHeight;
    // Measured from the panel's top, the entries start at 6, 54, 102 and 166, which leaves 150 to
    // 165 for the divider.
    if (index == _entries.size() - 1) y += kDividerHeight; // delete sits under the divider
    return QRect(_panel.left(), y, _panel.width(), kEntryHeight);
}

int ChatRowMenu::entryAt(const QPoint &pos) const {
    for (int i = 0; i < _entries.size(); ++i)
        if (entryRect(i).contains(pos)) return i;
    // The padding and the divider gap belong to no entry.
    return -1;
}

void ChatRowMenu::choose(int index) {
    if (_closed || index < 0 || index >= _entries.size()) return;
    const SwipeAction action = _entries[index].action;
    // The callback is moved out and runs after the menu has closed, so it doesn't depend on this
    // widget any more.
    auto chosen = std::move(_onChosen);
    dismiss();
    if (chosen) chosen(action);
}

void ChatRowMenu::dismiss() {
    if (_closed) return;
    _closed = true;
    hide();
    // Deletion waits for the event loop because this runs inside the widget's own event handlers.
    // Until then _closed blocks a second choice.
    deleteLater();
}

void ChatRowMenu::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the panel.
    for (int i = 1; i <= 6; ++i) {
        // Six translucent layers, each 1 px larger, add up to a shade that is darkest next to the
        // panel. The offset of 2 moves it downward.
        QColor shade(0, 0, 0, (dark ? 14 : 7));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(_panel).adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
    }
    p.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(_panel), kRadius, kRadius);
    const QFont font = theme::appFont(14);
    for (int i = 0; i < _entries.size(); ++i) {
        const Entry &e = _entries[i];
        const QRect r = entryRect(i);
        if (i == _hover) p.fillRect(r.adjusted(4, 0, -4, 0), dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 12));
        ChatListIcons::paint(p, e.icon, QRectF(r.left() + 16, r.center().y() - 9.5, 20, 20), QColor::fromRgba(e.color));
        p.setFont(font);
        const bool destructive = e.action == SwipeAction::delete_;
        p.setPen(destructive ? QColor::fromRgba(e.color) : (dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E)));
        p.drawText(QRect(r.left() + 16 + 20 + 12, r.top(), r.width() - 60, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   e.label);
    }
    // Half of the 16 px gap above delete: 166 - 8 = 158 from the panel's top.
    const int dividerY = entryRect(_entries.size() - 1).top() - kDividerHeight / 2;
    p.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 24), 1));
    p.drawLine(_panel.left(), dividerY, _panel.right(), dividerY);
}

void ChatRowMenu::mousePressEvent(QMouseEvent *event) {
    if (!_panel.contains(event->position().toPoint())) {
        dismiss();
        return;
    }
    _pressed = entryAt(event->position().toPoint());
}

void ChatRowMenu::mouseReleaseEvent(QMouseEvent *event) {
    const int at = entryAt(event->position().toPoint());
    // Press and release must hit the same entry, so sliding off it cancels the choice. A release
    // without an earlier press here finds _pressed at -1 and does nothing.
    if (event->button() == Qt::LeftButton && at >= 0 && at == _pressed) choose(at);
    _pressed = -1;
}

void ChatRowMenu::mouseMoveEvent(QMouseEvent *event) {
    const int at = entryAt(event->position().toPoint());
    if (at == _hover) return;
    _hover = at;
    setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(_panel);
}

void ChatRowMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) dismiss();
    else QWidget::keyPressEvent(event);
}

} // namespace lirune
