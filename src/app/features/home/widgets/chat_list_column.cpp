/*
 * Shows the chat list as a column of painted rows and opens the chat that is clicked. The column
 * copies the list state and the selected id into its Rows adapter, and the virtual list view
 * measures and paints from that copy. A change in either source runs refresh(), which renews both.
 * A click goes the other way: open() writes the selection, and the mark on the row follows from
 * the change this causes.
 */
#include "features/home/widgets/chat_list_column.h"

#include "core/di/app_container.h"
#include "core/services/api/auth_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/home/providers/desktop_selection.h"
#include "features/home/widgets/home_palette.h"
#include "features/home/widgets/nav_rail.h"
#include "shared/widgets/avatar_painter.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

// The view's data source: a snapshot that refresh() replaces as a whole. Every row has the same
// height, so the estimate equals the measured height.
class ChatListColumn::Rows final : public ui::VirtualListAdapter {
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kAvatar = 44;

    QList<ChatItem> rows;
    std::optional<QString> selected;

    int rowCount() const override { return int(rows.size()); }
    // The key comes from the chat id and not the position, so a chat keeps its key when the list
    // is reordered.
    quint64 rowKey(int row) const override { return qHash(rows[row].id); }
    int measureRow(int, int) const override { return kRowHeight; }
    int estimatedRowHeight() const override { return kRowHeight; }
    bool isRowSelected(int row) const override { return selected && rows[row].id == *selected; }

    void paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const override {
        const ChatItem &chat = rows[row];
        const bool dark = theme::AppTheme::isDark();
        const HomePalette palette = HomePalette::of(dark);
        p.setRenderHint(QPainter::Antialiasing);
        // Selection wins over hover, so a selected row looks the same under the pointer.
        if (state.selected) {
            QColor fill = QColor::fromRgba(theme::kAccent);
            fill.setAlphaF(0.15);
            p.fillRect(rect, fill);
        } else if (state.hovered) {
            p.fillRect(rect, dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8));
        }
        AvatarSpec spec;
        spec.name = chat.name;
        spec.colorId = chat.id;
        spec.nicknameColor = chat.nicknameColor.value_or(QString());
        spec.size = kAvatar;
        // The 44 px avatar is centred in the 64 px row with 10 px above and below. In a row
        // starting at x = 0 it spans 12 to 56, and the text starts at 68.
        const QRectF avatar(rect.left() + 12, rect.top() + (kRowHeight - kAvatar) / 2.0, kAvatar, kAvatar);
        AvatarPainter::paint(p, avatar, spec, QImage());

        const int textLeft = int(avatar.right()) + 12;
        const int right = rect.right() - 12;
        const QFont timeFont = theme::appFont(12);
        const QString time = chat.time();
        // The time is measured first because the name gets only the width it leaves free.
        const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
        p.setFont(timeFont);
        p.setPen(palette.hint);
        p.drawText(QRect(right - timeWidth, rect.top() + 12, timeWidth, 18), Qt::AlignRight | Qt::AlignVCenter, time);

        const QFont nameFont = theme::appFont(15, QFont::Medium);
        p.setFont(nameFont);
        p.setPen(palette.text);
        // With right at 287, a 30 px time and text from 68, the name gets 287 - 30 - 8 - 68 = 181
        // px. A very narrow row would give a negative width, hence the floor of 0.
        const int nameWidth = std::max(0, right - timeWidth - 8 - textLeft);
        p.drawText(QRect(textLeft, rect.top() + 11, nameWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(chat.name, Qt::ElideRight, nameWidth));

        int previewRight = right;
        if (chat.unreadCount > 0) {
            const QString count = NavRail::badgeText(chat.unreadCount);
            const QFont badgeFont = theme::appFont(11, QFont::DemiBold);
            // At least as wide as it is high: a 7 px digit would need 19 and gets 20, which the
            // radius of 10 turns into a circle. A 14 px text gives a pill of 26.
            const int w = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(count) + 12);
            // QRect::right() is left + width - 1, so the + 1 puts the pill's last pixel exactly at
            // right, in line with the time above.
            const QRect pill(right - w + 1, rect.top() + 35, w, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(chat.isMuted ? QColor::fromRgba(theme::kGrey) : QColor::fromRgba(theme::kAccent));
            p.drawRoundedRect(QRectF(pill), 10, 10);
            p.setPen(Qt::white);
            p.setFont(badgeFont);
            p.drawText(pill, Qt::AlignCenter, count);
            // The preview stops 8 px before the pill; without unread messages it runs to the right
            // margin.
            previewRight = pill.left() - 8;
        }
        const QFont previewFont = theme::appFont(13);
        p.setFont(previewFont);
        p.setPen(palette.hint);
        const int previewWidth = std::max(0, previewRight - textLeft);
        // simplified() turns line breaks and runs of spaces into single spaces, so a message of
        // several lines fits the one preview line.
        const QString preview = chat.lastMessage.value_or(QString()).simplified();
        p.drawText(QRect(textLeft, rect.top() + 35, previewWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(previewFont).elidedText(preview, Qt::ElideRight, previewWidth));
    }
};

ChatListColumn::ChatListColumn(AppContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _rows(std::make_unique<Rows>()) {
    setObjectName(QStringLiteral("chatListColumn"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _view = new ui::VirtualListView(this);
    _view->setObjectName(QStringLiteral("chatListRows"));
    _view->viewport()->setAutoFillBackground(false);
    _view->setAutoFillBackground(false);
    col->addWidget(_view);
    // The view gets a plain pointer; the column keeps ownership of the adapter and has to detach
    // it before freeing it.
    _view->setAdapter(_rows.get());

    _chats = container.read(chatListProvider);
    QObject::connect(_chats.get(), &ChatListNotifier::stateChanged, this, [this] { refresh(); });
    auto selected = container.read(selectedChatIdProvider);
    _selection = selected->onChanged([this] { refresh(); });
    _clicks = _view->onRowClicked([this](int row, QPoint) { open(row); });
    // Shows the state that is already there, without waiting for a first change.
    refresh();
    // Signed in: the list loads (only when it was never loaded).
    if (container.read(authServiceProvider)->state().status == AuthStatus::authenticated) (void)_chats->initialize();
}

// _rows is freed with the members, but the view is a child that the QWidget base destroys later.
// Detaching here keeps the view from reaching a freed adapter.
ChatListColumn::~ChatListColumn() { _view->setAdapter(nullptr); }

int ChatListColumn::rowCount() const { return _rows->rowCount(); }

void ChatListColumn::refresh() {
    const int before = _rows->rowCount();
    _rows->rows = _chats->state().allChats();
    _rows->selected = _container.read(selectedChatIdProvider)->value();
    // With an equal count the rows are reported as changed in place, which also covers a mere
    // change of selection; going from 12 to 13 rows resets the view.
    if (_rows->rowCount() == before) _view->rowsChanged(0, before);
    else _view->reset();
    _view->viewport()->update();
}

void ChatListColumn::open(int row) {
    if (row < 0 || row >= _rows->rowCount()) return;
    // A copy, because opening the chat changes the selected id, and the refresh() that follows
    // replaces the list this row is in.
    const ChatItem chat = _rows->rows[row];
    desktop::openChat(_container, SelectedChatInfo{chat.id, chat.name, chat.avatar, chatTypeOf(chat.type)});
}

} // namespace lirune
