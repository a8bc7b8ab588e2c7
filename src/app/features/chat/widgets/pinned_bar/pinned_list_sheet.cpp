/*
 * Shows a fixed snapshot of a chat's pins in a virtual list inside a bottom sheet. The constructor
 * reverses its copy of the pins, and the Rows adapter then paints straight from that list. Clicks
 * come back with a row and a position: the close icon goes to onUnpin, the rest of the row closes
 * the sheet with the message id. The owner sets the two callbacks after construction, since they
 * are looked up only at click time.
 */
#include "features/chat/widgets/pinned_bar/pinned_list_sheet.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_menu/message_menu_icons.h"
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lirune {

// Paints the rows from a reference to the sheet's own list, so the sheet must outlive it. The
// order of the list must not change while the view uses it, because rows are addressed by index.
class PinnedListSheet::Rows final : public ui::VirtualListAdapter {
public:
    explicit Rows(const QList<MessageItem> &rows) : _rows(rows) {}
    int rowCount() const override { return int(_rows.size()); }
    // The key comes from the message id, not the position, so it belongs to the message itself.
    quint64 rowKey(int row) const override { return qHash(_rows[row].id); }
    // The height is the same at every width, which lets the sheet work out its list height by
    // multiplication.
    int measureRow(int, int) const override { return kRowHeight; }
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const override {
        const MessageItem &m = _rows[row];
        const bool dark = theme::AppTheme::isDark();
        const QColor accent = theme::AppTheme::active().colors.primary;
        if (state.hovered) p.fillRect(rect, dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10));
        // The separator starts at 52 px, in line with the text, and the first row has none.
        if (row > 0) p.fillRect(QRectF(rect.left() + 52, rect.top(), rect.width() - 52, 0.5), dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 24));
        MessageMenuIcons::paint(p, MessageMenuAction::pin, QRectF(rect.left() + 16, rect.center().y() - 10, 20, 20), accent);
        // The rect is in row coordinates and must be moved to where the row is painted. In a 480
        // px row the icon starts at 436, which leaves 436 - 8 - 52 = 376 px for the text.
        const QRect close = closeIconRect(rect.width()).translated(rect.topLeft());
        const int left = rect.left() + 52;
        const int width = close.left() - 8 - left;
        p.setPen(dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
        p.setFont(theme::appFont(14, QFont::Medium));
        const QString sender = m.senderName.isEmpty() ? chat_texts::text(u"message") : m.senderName;
        p.drawText(QRect(left, rect.top() + 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(sender, Qt::ElideRight, width));
        p.setFont(theme::appFont(13));
        p.setPen(dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x8E, 0x8E, 0x93));
        p.drawText(QRect(left, rect.top() + 31, width, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(PinnedMessageBar::_previewOf(m), Qt::ElideRight, width));
        QPen pen(dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x8E, 0x8E, 0x93), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The cross is 14 px wide inside the 36 px click area.
        const QRectF x = QRectF(close).adjusted(11, 11, -11, -11);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }

private:
    const QList<MessageItem> &_rows;
};

// Painting and the click test both use this rect, so the icon and its target stay together. For a
// 480 px row it is at x 436, y 12.
QRect PinnedListSheet::closeIconRect(int rowWidth) { return QRect(rowWidth - 8 - 36, (kRowHeight - 36) / 2, 36, 36); }

PinnedListSheet::PinnedListSheet(QList<MessageItem> pins, bool canManage) : _rows(std::move(pins)) {
    setObjectName(QStringLiteral("pinnedListSheet"));
    std::reverse(_rows.begin(), _rows.end()); // the last pin first
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(6);
    auto *handle = new QWidget(this);
    handle->setFixedSize(36, 4);
    handle->setStyleSheet(QStringLiteral("background:#C7C7CC;border-radius:2px;"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 4);
    auto *title = new QLabel(chat_texts::text(u"chat_pinned_list_title").arg(_rows.size()), this);
    title->setObjectName(QStringLiteral("pinnedListTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::appFont(16, QFont::DemiBold));
    header->addWidget(title, 1);
    if (canManage) {
        _unpinAll = new QPushButton(chat_texts::text(u"chat_unpin_all"), this);
        _unpinAll->setObjectName(QStringLiteral("unpinAllButton"));
        _unpinAll->setFlat(true);
        header->addWidget(_unpinAll);
        QObject::connect(_unpinAll, &QPushButton::clicked, this, [this] {
            // Copied first, so that the call after closing does not depend on the sheet still
            // being there.
            auto after = onUnpinAll;
            ui::ModalRoute::closeFrom(this);
            if (after) after();
        });
    }
    col->addLayout(header);
    _list = new ui::VirtualListView(this);
    _list->setFrameShape(QFrame::NoFrame);
    // Three pins take 180 px; eight would need 480 and are capped at 360, and the rest scrolls.
    _list->setFixedHeight(std::min(kMaxListHeight, int(_rows.size()) * kRowHeight));
    col->addWidget(_list);
    _adapter = std::make_unique<Rows>(_rows);
    _list->setAdapter(_adapter.get());
    _clicks = _list->onRowClicked([this](int row, QPoint pos) {
        if (row < 0 || row >= _rows.size()) return;
        // A copy, so the id stays valid even if the handler closes the sheet.
        const QString id = _rows[row].id;
        if (closeIconRect(_list->viewport()->width()).contains(pos)) {
            // The sheet leaves closing to the handler here; the return keeps the click from also
            // counting as a tap on the row.
            if (onUnpin) onUnpin(id);
            return;
        }
        ui::ModalRoute::closeFrom(this, id);
    });
}

// The list is a child widget and is deleted by the QWidget destructor, after `_adapter` is already
// gone. Detaching it here keeps it from holding a dangling pointer in between.
PinnedListSheet::~PinnedListSheet() { _list->setAdapter(nullptr); }

QSize PinnedListSheet::sizeHint() const {
    // Adds up the column: top margin, handle, gap, header, gap, list, bottom margin. Three pins
    // give 8 + 4 + 6 + 36 + 6 + 180 + 8 = 248. It must follow changes to the margins and the
    // spacing in the constructor.
    return QSize(480, 8 + 4 + 6 + 36 + 6 + std::min(kMaxListHeight, int(_rows.size()) * kRowHeight) + 8);
}

} // namespace lirune
