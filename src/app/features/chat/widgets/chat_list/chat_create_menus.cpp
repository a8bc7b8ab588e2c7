/*
 * Paints and drives two menus for starting something new in the chat list: a bottom sheet with
 * four entries and a desktop panel with two. Both take their entries from one table and draw them
 * with one row painter, differing only in sizes. They report a choice differently: the sheet
 * closes its modal with the kind as the result, while the desktop menu covers its host, closes
 * itself and then runs a callback.
 */
#include "features/chat/widgets/chat_list/chat_create_menus.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "features/chat/utils/chat_texts.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {
namespace {

ChatCreateEntry chatCreateEntry(ChatCreateKind kind) {
    using chat_texts::text;
    switch (kind) {
    case ChatCreateKind::searchUsers:
        return {kind, ChatListIcon::search, 0xFF1E9AFE, text(u"search_user"), text(u"chat_create_search_hint")};
    case ChatCreateKind::newGroup:
        return {kind, ChatListIcon::group, 0xFF4CAF50, text(u"new_group"), text(u"chat_create_group_hint")};
    case ChatCreateKind::newChannel:
        return {kind, ChatListIcon::megaphone, 0xFFFF9800, text(u"new_channel"), text(u"chat_create_channel_hint")};
    // Leaves the switch for the return below, so the function gives an entry on every path.
    case ChatCreateKind::scanQr: break;
    }
    return {kind, ChatListIcon::qrScan, 0xFF9C27B0, text(u"scan_qr_code"), text(u"chat_create_scan_hint")};
}

QColor chatCreateTint(QRgb accent) {
    QColor c = QColor::fromRgba(accent);
    c.setAlphaF(0.15);
    return c;
}

// Icon on a tinted rounded square, then the title over the subtitle.
void paintChatCreateRow(QPainter &p, const QRect &row, const ChatCreateEntry &e, int square, int radius, int iconSize,
                        bool dark) {
    // The icon square and the two text lines are placed from the row's middle, so the same code
    // serves the sheet's 64 px rows and the desktop rows. The title's 20 px box ends where the
    // subtitle's begins, just below the middle.
    const QRectF box(row.left() + 12, row.center().y() - square / 2.0 + 0.5, square, square);
    p.setPen(Qt::NoPen);
    p.setBrush(chatCreateTint(e.accent));
    p.drawRoundedRect(box, radius, radius);
    ChatListIcons::paint(p, e.icon,
                         QRectF(box.center().x() - iconSize / 2.0, box.center().y() - iconSize / 2.0, iconSize, iconSize),
                         QColor::fromRgba(e.accent));
    const int left = int(box.right()) + 12;
    p.setFont(theme::appFont(14, QFont::DemiBold));
    p.setPen(dark ? QColor(Qt::white) : QColor(Qt::black));
    p.drawText(QRect(left, row.center().y() - 19, row.right() - left, 20), Qt::AlignLeft | Qt::AlignVCenter, e.title);
    p.setFont(theme::appFont(12));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(left, row.center().y() + 1, row.right() - left, 18), Qt::AlignLeft | Qt::AlignVCenter, e.subtitle);
}

} // namespace

// The order here is the order on screen, since painting and hit tests use the list index as the
// row number.
QList<ChatCreateEntry> chatCreateSheetEntries() {
    return {chatCreateEntry(ChatCreateKind::searchUsers), chatCreateEntry(ChatCreateKind::newGroup),
            chatCreateEntry(ChatCreateKind::newChannel), chatCreateEntry(ChatCreateKind::scanQr)};
}

QList<ChatCreateEntry> chatCreateDesktopEntries() {
    return {chatCreateEntry(ChatCreateKind::newGroup), chatCreateEntry(ChatCreateKind::newChannel)};
}

// ---- bottom sheet

ChatCreateSheet::ChatCreateSheet(QWidget *parent) : QWidget(parent), _entries(chatCreateSheetEntries()) {
    setObjectName(QStringLiteral("chatCreateSheet"));
    setCursor(Qt::PointingHandCursor);
}

// Four entries give 24 + 4 * 64 + 16 = 296. The top 24 px hold the grab handle, and rowRect()
// starts below the same offset, so the two must change together.
QSize ChatCreateSheet::sizeHint() const { return {360, 24 + int(_entries.size()) * 64 + 16}; }

QRect ChatCreateSheet::rowRect(int index) const { return QRect(8, 24 + index * 64, width() - 16, 64); }

void ChatCreateSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2); // grab handle
    for (int i = 0; i < _entries.size(); ++i) paintChatCreateRow(p, rowRect(i), _entries[i], 44, 12, 24, dark);
}

void ChatCreateSheet::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < _entries.size(); ++i)
        if (rowRect(i).contains(event->position().toPoint())) {
            // The kind travels as an int in the modal's result, so whoever receives it has to
            // convert it back. A release outside the rows leaves the sheet open.
            ui::ModalRoute::closeFrom(this, int(_entries[i].kind));
            return;
        }
}

// ---- desktop menu

QPoint DesktopCreateMenu::placeFor(const QRect &button) {
    // Lines up the panel's right edge with the button's and puts it kEdge below. A button from 300
    // to 340 gives a left edge of 340 - kWidth, but not less than kEdge, so the panel does not run
    // off the left side.
    return QPoint(std::max(kEdge, button.left() + button.width() - kWidth), button.top() + button.height() + kEdge);
}

// Gives null when there is no button or no overlay host to show the menu in. The callback is then
// dropped without being run.
DesktopCreateMenu *DesktopCreateMenu::open(QWidget *button, std::function<void(ChatCreateKind)> onChosen) {
    if (!button) return nullptr;
    ui::OverlayHost *host = ui::OverlayHost::of(button);
    if (!host || !host->widget()) return nullptr;
    // The menu fills the host, so the button's place has to be known in the host's coordinates,
    // not in those of its own parent.
    const QRect inHost(button->mapTo(host->widget(), QPoint(0, 0)), button->size());
    auto *menu = new DesktopCreateMenu(host->widget(), placeFor(inHost), std::move(onChosen));
    host->insert(menu);
    menu->show();
    menu->raise();
    return menu;
}

DesktopCreateMenu::DesktopCreateMenu(QWidget *host, const QPoint &at, std::function<void(ChatCreateKind)> onChosen)
    : QWidget(host), _entries(chatCreateDesktopEntries()), _onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("desktopCreateMenu"));
    setMouseTracking(true);
    // Covering the whole host is what lets a press anywhere outside the panel reach this widget
    // and close it.
    setGeometry(host->rect());
    _panel = QRect(at, QSize(kWidth, 2 * kPadding + int(_entries.size()) * kRow));
    _in.setDuration(kInMs);
    _in.setCurves(ui::curves::easeOutCubic);
    // Each tick repaints 16 px around the panel. That covers the shadow, which reaches 11 px below
    // it, and the 6 px slide.
    _in.onTick([this] { update(_panel.adjusted(-16, -16, 16, 16)); });
    _in.forward(0);
}

QRect DesktopCreateMenu::rowRect(int index) const {
    return QRect(_panel.left() + kPadding, _panel.top() + kPadding + index * kRow, _panel.width() - 2 * kPadding, kRow);
}

int DesktopCreateMenu::rowAt(const QPoint &pos) const {
    for (int i = 0; i < _entries.size(); ++i)
        if (rowRect(i).contains(pos)) return i;
    return -1;
}

void DesktopCreateMenu::close() {
    // A press outside closes the menu, and further events may still arrive before deletion, so a
    // second call must do nothing.
    if (_closed) return;
    _closed = true;
    _in.stop();
    hide();
    // Deletion is deferred because close() is called from the menu's own mouse handlers, which are
    // still running.
    deleteLater();
}

void DesktopCreateMenu::mousePressEvent(QMouseEvent *event) {
    if (!_panel.contains(event->position().toPoint())) close();
}

void DesktopCreateMenu::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // A closed menu ignores the release that follows the closing press. A release on the panel's
    // padding hits no row and leaves the menu open.
    if (event->button() != Qt::LeftButton || row < 0 || _closed) return;
    const ChatCreateKind kind = _entries[row].kind;
    // The kind and the callback are taken into locals first, and the callback runs after close(),
    // so the menu is already hidden when it opens something else.
    auto chosen = std::move(_onChosen);
    close();
    if (chosen) chosen(kind);
}

void DesktopCreateMenu::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // Repaints only when the pointer enters another row or leaves them all, not for every
    // movement.
    if (row == _hover) return;
    _hover = row;
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(_panel);
}

void DesktopCreateMenu::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    const double v = _in.curved();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(v, 0.0, 1.0));
    // The panel slides down into place while it fades in: at v = 0.5 it is half opaque and 3 px
    // above its final position.
    p.translate(0, -6 * (1 - v));
    // Eight overlapping shapes, each 1 px larger on every side, form the soft shadow. Their faint
    // alphas add up near the panel, where all eight overlap, and thin out to one at the rim. The
    // shift of 3 px makes the shadow heavier below.
    for (int i = 1; i <= 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, dark ? 12 : 5));
        p.drawRoundedRect(QRectF(_panel).adjusted(-i, -i + 3, i, i + 3), 14 + i, 14 + i);
    }
    p.setPen(QPen(dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 20), 1));
    p.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    // The half pixel inset puts the 1 px outline on pixel centres and keeps it within the panel.
    p.drawRoundedRect(QRectF(_panel).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    for (int i = 0; i < _entries.size(); ++i) {
        const QRect r = rowRect(i);
        if (i == _hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 13));
            p.drawRoundedRect(QRectF(r), 10, 10);
        }
        paintChatCreateRow(p, r, _entries[i], 36, 10, 20, dark);
    }
}

} // namespace lirune
