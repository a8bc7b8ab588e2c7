#include "features/profile/widgets/add_member_sheet.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/utils/path_segment.h"
#include "features/profile/utils/counted_text.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/list_avatar_pictures.h"
#include "shared/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {
const QColor kAddSheetGrey(0x8E, 0x8E, 0x93);
const QColor kAddSheetRed(0xE5, 0x39, 0x35);
const QColor kAddSheetGreen(0x34, 0xC7, 0x59);
} // namespace

AddMemberSheet::AddMemberSheet(QString groupId, std::function<void()> onAdded, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _groupId(std::move(groupId)), _onAdded(std::move(onAdded)),
      _add(new QPushButton(this)), _addRing(new ProgressRing(18, {}, 2, _add)), _search(new QLineEdit(this)),
      _list(new ui::VirtualListView(this)), _ring(new ProgressRing(32, {}, 3, this)), _empty(new QLabel(this)) {
    setObjectName(QStringLiteral("addMemberSheet"));
    _pictures = std::make_unique<ListAvatarPictures>([this] { _list->viewport()->update(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(8, 4, 8, 8);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *cancel = new QPushButton(this);
    texts->bindTo(cancel, QStringLiteral("cancel"), &QAbstractButton::setText);
    cancel->setObjectName(QStringLiteral("addMemberCancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
    header->addWidget(cancel);
    auto *title = new QLabel(this);
    texts->bindTo(title, QStringLiteral("add_members"), &QLabel::setText);
    title->setFont(theme::appFont(17, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title, 1);
    _add->setObjectName(QStringLiteral("addMemberButton"));
    _add->setFlat(true);
    _add->setMinimumWidth(72);
    _add->setCursor(Qt::PointingHandCursor);
    _addRing->hide();
    QPointer<AddMemberSheet> self(this);
    connect(_add, &QPushButton::clicked, this, [self] {
        if (self) (void)self->addMembers();
    });
    header->addWidget(_add);
    column->addLayout(header);
    _search->setObjectName(QStringLiteral("addMemberSearch"));
    texts->bindTo(_search, QStringLiteral("search_contacts"), &QLineEdit::setPlaceholderText);
    texts->onChange([this] {
        _refresh();
        _updateButton();
        _list->viewport()->update();
    });
    _search->addAction(LineIcons::icon(LineIcon::search, 18, kAddSheetGrey), QLineEdit::LeadingPosition);
    _search->setFixedHeight(40);
    auto *searchRow = new QVBoxLayout();
    searchRow->setContentsMargins(16, 0, 16, 8);
    searchRow->addWidget(_search);
    column->addLayout(searchRow);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text;
        _refresh();
    });
    _list->setObjectName(QStringLiteral("addMemberList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setAdapter(this);
    _clicks = _list->onRowClicked([this](int row, QPoint) { toggle(row); });
    column->addWidget(_list, 1);
    column->addWidget(_ring, 1, Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("addMemberEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:15px;"));
    column->addWidget(_empty, 1);
    if (_container) {
        auto contacts = _container->read(contactListProvider);
        _connections << connect(contacts.get(), &ContactListNotifier::stateChanged, this, [this] { _refresh(); });
        _members = _container->watch(chatMembersProvider, _groupId);
        _membersSubscription = _members->onChanged([this] { _refresh(); });
        // The contact list is refreshed from the server each time the sheet opens.
        [](QPointer<AddMemberSheet> self, std::shared_ptr<ContactListNotifier> contacts) -> QCoro::Task<void> {
            co_await contacts->loadFromServer();
            if (!self) co_return;
            self->_isLoading = false;
            self->_refresh();
        }(self, contacts);
    }
    _refresh();
}

AddMemberSheet::~AddMemberSheet() {
    for (const auto &c : _connections) disconnect(c);
    _list->setAdapter(nullptr);
}

QString AddMemberSheet::shownName(const ContactItem &contact) {
    if (!contact.name.isEmpty()) return contact.name;
    if (contact.username && !contact.username->isEmpty()) return *contact.username;
    return i18n::currentTexts().get(u"user");
}

QList<ContactItem> AddMemberSheet::candidates(const QList<ContactItem> &contacts,
                                               const std::optional<QList<ChatMember>> &members, const QString &query) {
    QSet<QString> memberIds;
    if (members)
        for (const ChatMember &m : *members) memberIds.insert(m.userId);
    const QString q = query.toLower();
    QList<ContactItem> out;
    for (const ContactItem &c : contacts) {
        if (c.uuid && memberIds.contains(*c.uuid)) continue;
        if (!q.isEmpty()) {
            // The name searched: name, else user name, else nothing.
            const QString searched = !c.name.isEmpty() ? c.name : c.username.value_or(QString());
            if (!searched.toLower().contains(q)) continue;
        }
        out << c;
    }
    return out;
}

QString AddMemberSheet::emptyText() const { return _empty->isHidden() ? QString() : _empty->text(); }

void AddMemberSheet::_refresh() {
    std::optional<QList<ChatMember>> members;
    if (_members && !_members->isLoading() && _members->value()) members = *_members->value();
    _shown = _container ? candidates(_container->read(contactListProvider)->state(), members, _searchQuery)
                        : QList<ContactItem>{};
    _list->reset(); // the list learns the new rows before it is laid out again
    _ring->setVisible(_isLoading);
    const bool empty = !_isLoading && _shown.isEmpty();
    _empty->setText(empty ? i18n::currentTexts().get(_searchQuery.isEmpty() ? u"no_contacts_to_add" : u"no_contacts_found")
                          : QString());
    _empty->setVisible(empty);
    _list->setVisible(!_isLoading && !empty);
    _updateButton();
}

void AddMemberSheet::_updateButton() {
    const qsizetype n = _selectedIds.size();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    _add->setText(_isAdding ? QString() : n ? texts.get(u"add_with_count").arg(n) : texts.get(u"add"));
    _add->setEnabled(n > 0 && !_isAdding);
    _add->setStyleSheet(QStringLiteral("QPushButton{border:none;font-size:16px;color:%1;}")
                            .arg(n > 0 ? QColor::fromRgba(theme::kAccent).name() : kAddSheetGrey.name()));
    _addRing->setVisible(_isAdding);
    _addRing->move((_add->width() - _addRing->width()) / 2, (_add->height() - _addRing->height()) / 2);
}

quint64 AddMemberSheet::rowKey(int row) const { return qHash(_shown[row].uuid.value_or(_shown[row].id)); }

void AddMemberSheet::toggle(int index) {
    if (index < 0 || index >= _shown.size() || !_shown[index].uuid) return;
    const QString id = *_shown[index].uuid;
    if (_selectedIds.contains(id)) _selectedIds.removeAll(id);
    else _selectedIds << id;
    _list->viewport()->update();
    _updateButton();
}

QCoro::Task<void> AddMemberSheet::addMembers() {
    if (_selectedIds.isEmpty() || !_container) co_return;
    QPointer<AddMemberSheet> self(this);
    const auto segment = encodePathSegment(_groupId);
    if (!segment) co_return;
    _isAdding = true;
    _updateButton();
    Json ids = Json::array();
    for (const QString &id : _selectedIds) ids.push_back(id.toStdString());
    Json body = Json::object();
    body["user_ids"] = ids;
    const qsizetype count = _selectedIds.size();
    auto api = _container->read(apiClientProvider);
    try {
        auto request = api->post(QStringLiteral("/chat/") + *segment + QStringLiteral("/members"), body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) {
            if (self->_onAdded) self->_onAdded();
            ui::MessageBarOptions green;
            green.background = kAddSheetGreen;
            // The message shows on the page under the sheet: the sheet is closing.
            QWidget *context = self->window();
            ui::ModalRoute::closeFrom(self);
            ui::MessageBar::show(context, countedText(i18n::currentTexts(), QStringLiteral("members_added"), count), green);
            co_return;
        }
        ui::MessageBarOptions red;
        red.background = kAddSheetRed;
        ui::MessageBar::show(self, r.message, red);
    } catch (const std::exception &e) {
        if (!self) co_return;
        ui::MessageBarOptions red;
        red.background = kAddSheetRed;
        ui::MessageBar::show(self, i18n::currentTexts().get(u"add_failed_prefix") + QString::fromUtf8(e.what()), red);
    }
    self->_isAdding = false;
    self->_updateButton();
}

void AddMemberSheet::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const ContactItem &c = _shown[row];
    const bool chosen = c.uuid && _selectedIds.contains(*c.uuid);
    p.setRenderHint(QPainter::Antialiasing);
    AvatarSpec spec;
    spec.name = shownName(c);
    spec.imageUrl = c.avatar.value_or(QString());
    spec.colorId = c.uuid.value_or(c.id);
    spec.nicknameColor = c.nicknameColor.value_or(QString());
    spec.size = 44;
    const QRectF avatar(rect.left() + 16, rect.top() + 10, 44, 44);
    AvatarPainter::paint(p, avatar, spec, _pictures->picture(spec));
    const QColor accent = QColor::fromRgba(theme::kAccent);
    if (chosen) {
        const QRectF badge(avatar.right() - 14, avatar.bottom() - 14, 16, 16);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(accent);
        p.drawEllipse(badge);
        LineIcons::paint(p, LineIcon::check, badge.adjusted(3, 3, -3, -3), Qt::white);
    }
    const int textLeft = rect.left() + 72;
    const int textWidth = rect.width() - 72 - 56;
    p.setFont(theme::appFont(16));
    p.setPen(ColoredNameWidget::colorFor(c.nicknameColor.value_or(QString()), std::nullopt, theme::AppTheme::isDark()));
    const bool handle = c.username && !c.username->isEmpty();
    const QRect nameRect = handle ? QRect(textLeft, rect.top() + 10, textWidth, 24) : QRect(textLeft, rect.top(), textWidth, rect.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(shownName(c), Qt::ElideRight, textWidth));
    if (handle) {
        p.setFont(theme::appFont(13));
        p.setPen(kAddSheetGrey);
        p.drawText(QRect(textLeft, rect.top() + 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("@") + *c.username);
    }
    const QRectF circle(rect.right() - 40, rect.top() + 20, 24, 24);
    if (chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(circle);
        LineIcons::paint(p, LineIcon::check, circle.adjusted(4, 4, -4, -4), Qt::white);
    } else {
        p.setPen(QPen(kAddSheetGrey, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

void AddMemberSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x8E, 0x8E, 0x93, 120));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
}

} // namespace lirune
