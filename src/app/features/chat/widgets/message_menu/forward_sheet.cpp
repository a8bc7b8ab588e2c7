/*
 * Shows a bottom sheet listing chats and closes it with the clicked chat's id and name. `show`
 * sizes the sheet from the window and hands it to the modal route; `refresh` copies the chats from
 * the notifier into `_rows`, and the nested adapter paints straight from that copy. Each notifier
 * change therefore refills `_rows` first and resets the list second. The adapter and the
 * connection both point back at the sheet, so the destructor detaches them before the members go.
 */
#include "features/chat/widgets/message_menu/forward_sheet.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/list_avatar_pictures.h"
#include "shared/widgets/avatar_color_id.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

// Holds a reference to the sheet instead of a copy of its rows, so it must not be used after the
// sheet's `_rows` is gone.
class ForwardSheet::Rows final : public ui::VirtualListAdapter {
public:
    explicit Rows(ForwardSheet &sheet) : _sheet(sheet) {}
    int rowCount() const override { return int(_sheet._rows.size()); }
    // The key comes from the chat's id, not its position, so a chat keeps its key when the order
    // changes.
    quint64 rowKey(int row) const override { return qHash(_sheet._rows[row].id); }
    int measureRow(int, int) const override { return kRowHeight; }
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const override {
        const ChatItem &chat = _sheet._rows[row];
        const bool dark = theme::AppTheme::isDark();
        if (state.hovered) p.fillRect(rect, dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10));
        AvatarSpec spec;
        spec.name = chat.name;
        spec.imageUrl = chat.avatar.value_or(QString());
        // A private chat takes the peer's colour when the peer is known.
        spec.colorId = AvatarColorId::ofChat(chat.type == ChatItemType::private_, chat.id, chat.targetUuid, chat.targetId);
        spec.nicknameColor = chat.nicknameColor.value_or(QString());
        spec.size = kAvatarSize;
        // Centres the avatar vertically: in a 64 px row the 48 px picture starts 8 px below the
        // top.
        const QRectF avatar(rect.left() + 16, rect.top() + (rect.height() - kAvatarSize) / 2.0, kAvatarSize,
                            kAvatarSize);
        AvatarPainter::paint(p, avatar, spec, _sheet._pictures->picture(spec));
        p.setPen(dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
        p.setFont(theme::appFont(16));
        // The avatar ends 64 px from the row's left edge, so the name starts at 76; subtracting 28
        // from the width makes up for that 12 px gap and leaves 16 px free on the right.
        const QRect text(int(avatar.right()) + 12, rect.top(), rect.right() - int(avatar.right()) - 28, rect.height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(chat.name, Qt::ElideRight, text.width()));
    }

private:
    ForwardSheet &_sheet;
};

ForwardSheet::ForwardSheet(QString title, QString openChatId, std::shared_ptr<ChatListNotifier> chats,
                           int preferredHeight)
    : _openChatId(std::move(openChatId)), _chats(std::move(chats)), _preferredHeight(preferredHeight) {
    setObjectName(QStringLiteral("forwardSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    auto *handle = new QWidget(this);
    handle->setFixedSize(36, 4);
    handle->setStyleSheet(QStringLiteral("background:#C7C7CC;border-radius:2px;"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(theme::appFont(17, QFont::DemiBold));
    _title->setContentsMargins(16, 4, 16, 4);
    col->addWidget(_title);
    _list = new ui::VirtualListView(this);
    _list->setFrameShape(QFrame::NoFrame);
    col->addWidget(_list, 1);
    _adapter = std::make_unique<Rows>(*this);
    // An avatar picture that becomes available only needs a repaint, as the row height is fixed.
    // The callback uses `_list`, which is why the list is created first.
    _pictures = std::make_unique<ListAvatarPictures>([this] { _list->viewport()->update(); });
    // Fills `_rows` before the adapter is attached, so the list finds the real row count from the
    // start.
    refresh();
    _list->setAdapter(_adapter.get());
    // The clicked row's own id and name are handed back, wherever the row
    // moved to since.
    _clicks = _list->onRowClicked([this](int row, QPoint) {
        // `_rows` is replaced whenever the chat list changes, so the index is checked against the
        // current rows before it is used.
        if (row < 0 || row >= _rows.size()) return;
        ui::ModalRoute::closeFrom(this, QStringList{_rows[row].id, _rows[row].name});
    });
    // Without a notifier the sheet still opens, with an empty list.
    if (_chats) {
        _chatsChanged = QObject::connect(_chats.get(), &ChatListNotifier::stateChanged, this, [this] {
            // The order matters: the list reads the rows through the adapter, so it is reset only
            // once `_rows` holds the new chats.
            refresh();
            _list->reset();
        });
    }
}

// The list is a child widget and is deleted by the QWidget base, after `_adapter` has already been
// destroyed, so it must let go of the adapter here. The notifier is shared and may outlive the
// sheet; disconnecting now keeps its signal from reaching a half-destroyed object.
ForwardSheet::~ForwardSheet() {
    QObject::disconnect(_chatsChanged);
    _list->setAdapter(nullptr);
}

QString ForwardSheet::title() const { return _title->text(); }

QSize ForwardSheet::sizeHint() const { return QSize(480, _preferredHeight); }

void ForwardSheet::refresh() {
    // Clearing comes before the null check, so a missing notifier leaves no rows rather than old
    // ones.
    _rows.clear();
    if (!_chats) return;
    for (const ChatItem &chat : _chats->state().allChats())
        if (chat.id != _openChatId) _rows.append(chat);
}

SharedFuture<QVariant> ForwardSheet::show(QWidget *context, const QString &title, const QString &openChatId,
                                          std::shared_ptr<ChatListNotifier> chats, double heightFraction) {
    // 600 stands in for the height when there is no context or window; a fraction of 0.5 then asks
    // for 300 px.
    const int windowHeight = context && context->window() ? context->window()->height() : 600;
    auto *sheet = new ForwardSheet(title, openChatId, std::move(chats), int(windowHeight * heightFraction));
    return ui::showBottomSheet(context, sheet);
}

} // namespace lirune
