#include "features/profile/widgets/friend_selector_sheet.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace lirune {

QList<FriendItem> friendItems(const QList<ContactItem> &contacts, const QList<ChatItem> &chats) {
    QList<FriendItem> out;
    QSet<QString> ids, names;
    const auto add = [&](FriendItem item) {
        if (!ids.contains(item.id) && !names.contains(item.name)) out.append(item);
        ids.insert(item.id);
        names.insert(item.name);
    };
    for (const ContactItem &c : contacts) add({c.uuid.value_or(c.id), c.name, c.avatar, c.username});
    for (const ChatItem &row : chats) {
        if (row.type != ChatItemType::private_ || !row.targetId) continue;
        add({row.targetUuid.value_or(*row.targetId), row.name, row.avatar, std::nullopt});
    }
    return out;
}

FriendSelectorSheet::FriendSelectorSheet(AppContainer &container, std::function<void(QString, QString)> onSelected,
                                         QWidget *parent)
    : QWidget(parent), _container(container), _onSelected(std::move(onSelected)), _list(new ui::VirtualListView(this)),
      _empty(new QWidget(this)) {
    setObjectName(QStringLiteral("friendSelectorSheet"));
    _pictures = std::make_unique<ListAvatarPictures>([this] { _list->viewport()->update(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    auto *handle = new QWidget(this);
    handle->setFixedHeight(12);
    column->addWidget(handle);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(20, 4, 8, 8);
    auto *texts = i18n::LiveTexts::of(this);
    auto *title = new QLabel(this);
    texts->bindTo(title, QStringLiteral("choose_friend"), &QLabel::setText);
    title->setFont(theme::appFont(18, QFont::DemiBold));
    header->addWidget(title, 1);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("friendSelectorClose"));
    close->setFlat(true);
    close->setFixedSize(36, 36);
    close->setIcon(LineIcons::icon(LineIcon::close, 22, QColor(0x8E, 0x8E, 0x93)));
    connect(close, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
    header->addWidget(close);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:rgba(128,128,128,60);"));
    column->addWidget(divider);

    auto *emptyColumn = new QVBoxLayout(_empty);
    auto *icon = new QLabel(_empty);
    icon->setPixmap(LineIcons::pixmap(LineIcon::people, 56, QColor(0x8E, 0x8E, 0x93), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *emptyText = new QLabel(_empty);
    texts->bindTo(emptyText, QStringLiteral("no_friends_to_send"), &QLabel::setText);
    emptyText->setObjectName(QStringLiteral("friendSelectorEmpty"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setStyleSheet(QStringLiteral("color:#8E8E93;"));
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    column->addWidget(_empty, 1);

    _list->setObjectName(QStringLiteral("friendSelectorList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setAdapter(this);
    column->addWidget(_list, 1);
    _clicks = _list->onRowClicked([this](int row, QPoint) { choose(row); });

    auto contacts = _container.read(contactListProvider);
    auto chats = _container.read(chatListProvider);
    _connections << connect(contacts.get(), &ContactListNotifier::stateChanged, this, [this] { _reload(); });
    _connections << connect(chats.get(), &ChatListNotifier::stateChanged, this, [this] { _reload(); });
    _reload();
}

FriendSelectorSheet::~FriendSelectorSheet() {
    for (const auto &c : _connections) disconnect(c);
    _list->setAdapter(nullptr);
}

void FriendSelectorSheet::_reload() {
    // Taken before the rows change: a change of the lists keeps the friends
    // in view where they are, so a tap lands on the friend it aims at.
    const ui::VirtualListView::Anchor anchor = _list->captureAnchor();
    _items = friendItems(_container.read(contactListProvider)->state(),
                         _container.read(chatListProvider)->state().allChats());
    _empty->setVisible(_items.isEmpty());
    _list->setVisible(!_items.isEmpty());
    _list->reload(anchor);
}

quint64 FriendSelectorSheet::rowKey(int row) const { return qHash(_items[row].id); }

void FriendSelectorSheet::choose(int index) {
    if (index < 0 || index >= _items.size()) return;
    const FriendItem item = _items[index];
    auto onSelected = _onSelected;
    if (onSelected) onSelected(item.id, item.name);
}

void FriendSelectorSheet::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const FriendItem &item = _items[row];
    p.setRenderHint(QPainter::Antialiasing);
    AvatarSpec spec;
    spec.name = item.name;
    spec.imageUrl = item.avatar.value_or(QString());
    spec.colorId = item.id;
    spec.size = 44;
    const QRectF avatar(rect.left() + 20, rect.top() + 10, 44, 44);
    AvatarPainter::paint(p, avatar, spec, _pictures->picture(spec));
    const int textLeft = rect.left() + 78;
    const int textWidth = rect.width() - 98;
    p.setPen(theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black));
    p.setFont(theme::appFont(16));
    if (item.username && !item.username->isEmpty()) {
        p.drawText(QRect(textLeft, rect.top() + 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(item.name, Qt::ElideRight, textWidth));
        p.setFont(theme::appFont(13));
        p.setPen(QColor(0x8E, 0x8E, 0x93));
        p.drawText(QRect(textLeft, rect.top() + 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("@") + *item.username);
    } else {
        p.drawText(QRect(textLeft, rect.top(), textWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(item.name, Qt::ElideRight, textWidth));
    }
}

void FriendSelectorSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x8E, 0x8E, 0x93, 120));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
}

} // namespace lirune
