#include "features/contacts/pages/contacts_page.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/widgets/chat_list/chat_list_icons.h"
#include "features/contacts/providers/contact_list_notifier.h"
#include "features/contacts/widgets/alphabet_index_bar.h"
#include "features/contacts/widgets/contact_rows.h"
#include "features/contacts/widgets/contacts_page_parts.h"
#include "features/home/providers/desktop_selection.h"
#include "features/search/widgets/search_input.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QMouseEvent>
#include "features/chat/widgets/chat_create/create_channel_sheet.h"
#include "features/chat/widgets/chat_create/create_group_sheet.h"

#include <QPainter>
#include <QPointer>

namespace lirune {

ContactsPage::ContactsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("contactsPage"));
    setAutoFillBackground(true);
    _contacts = container.read(contactListProvider);

    _add = new IconButton(LineIcon::person, this);
    _add->setObjectName(QStringLiteral("contactsAdd"));
    _add->setIconColor(theme::AppTheme::active().colors.primary);
    _add->setCursor(Qt::PointingHandCursor);
    QObject::connect(_add, &QAbstractButton::clicked, this, [this] { openUserSearch(); });

    _filter = new SearchInput(QStringLiteral("搜索"), 36, 8, this);
    QObject::connect(_filter->field(), &QLineEdit::textChanged, this, [this](const QString &t) { setQuery(t); });

    _actions = new QWidget(this);
    auto *group = new ContactActionTile(ChatListIcon::group, QStringLiteral("新建群组"), _actions);
    auto *channel = new ContactActionTile(ChatListIcon::megaphone, QStringLiteral("新建频道"), _actions);
    group->setObjectName(QStringLiteral("createGroupTile"));
    channel->setObjectName(QStringLiteral("createChannelTile"));
    group->setGeometry(0, 0, 10, 52);
    channel->setGeometry(0, 52, 10, 52);
    QObject::connect(group, &QAbstractButton::clicked, this, [this] { (void)showCreateGroupSheet(this, _container); });
    QObject::connect(channel, &QAbstractButton::clicked, this,
                     [this] { (void)showCreateChannelSheet(this, _container); });

    _view = new ui::VirtualListView(this);
    {
        // Below the last row the list shows the page's colour.
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().colors.surface);
        _view->viewport()->setPalette(palette);
    }
    _rows = std::make_unique<ContactRows>(_view);
    _view->setAdapter(_rows.get());
    _clicks = _view->onRowClicked([this](int row, QPoint pos) { onRowClicked(row, pos); });
    _empty = new ContactsEmptyView(this);
    _index = new AlphabetIndexBar(this);
    _index->onLetterSelected = [this](const QString &l) { scrollToLetter(l); };
    _index->onLetterShown = [this](const QString &l) {
        _previewLetter = l;
        _bubble->setLetter(l);
        _bubble->show();
        _bubble->raise();
    };
    _index->onLetterHidden = [this] {
        _previewLetter.reset();
        _bubble->hide();
    };
    _bubble = new ContactsLetterBubble(this);

    _stateConnection = QObject::connect(_contacts.get(), &ContactListNotifier::stateChanged, this, [this] { onListState(); });

    // Official accounts get their badge once the settings are in.
    auto settings = container.read(systemSettingsServiceProvider);
    [](QPointer<ContactsPage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
        auto usersFuture = settings->officialUsers();
        std::optional<QSet<QString>> users = co_await usersFuture;
        if (!self) co_return;
        self->_rows->setOfficialUsers(users.value_or(QSet<QString>()));
    }(QPointer<ContactsPage>(this), settings);

    _scrollAnim.setDuration(kScrollToLetterMs);
    _scrollAnim.setCurves(ui::curves::easeOut);
    _scrollAnim.onTick([this] {
        _view->setScrollValue(_scrollFrom + qint64(double(_scrollTo - _scrollFrom) * _scrollAnim.curved()));
    });
    startMinuteTimer();
    _firstFrame = scheduler().singleShot(0, [this] {
        if (_container.read(authServiceProvider)->state().status == AuthStatus::authenticated)
            (void)_contacts->initialize();
    });
    onListState();
}

ContactsPage::~ContactsPage() {
    stopMinuteTimer();
    QObject::disconnect(_stateConnection);
    _view->setAdapter(nullptr);
}

void ContactsPage::setQuery(const QString &query) {
    if (query == _query) return;
    _query = query;
    regroup();
}

void ContactsPage::onListState() { regroup(); }

void ContactsPage::regroup() {
    const QList<ContactItem> &list = _contacts->state();
    // The same list object and query group the same way: pinyin is not looked up again.
    if (_hasGrouping && list.isSharedWith(_groupedFrom) && _groupedQuery == _query) return;
    _groupedFrom = list;
    _groupedQuery = _query;
    _hasGrouping = true;
    _grouped = groupContactsByFirstLetter(filterContacts(list, _query));
    _rows->setSections(_grouped);
    QStringList letters;
    for (const ContactSection &s : _grouped) letters << s.letter;
    _index->setLetters(letters);
    _index->setVisible(!letters.isEmpty());
    _empty->setFiltered(!_query.isEmpty());
    _empty->setVisible(letters.isEmpty());
    _view->setVisible(!letters.isEmpty());
    place();
}

void ContactsPage::setPageVisible(bool visible) {
    if (visible == _isVisible) return;
    _isVisible = visible;
    if (visible) {
        _view->viewport()->update();
        startMinuteTimer();
    } else {
        stopMinuteTimer();
    }
}

void ContactsPage::startMinuteTimer() {
    _minuteTimer = scheduler().periodic(kMinuteMs, [this] {
        if (_isVisible) _view->viewport()->update();
    });
}

void ContactsPage::stopMinuteTimer() { _minuteTimer.cancel(); }

void ContactsPage::scrollToLetter(const QString &letter) {
    const int row = _rows->headerRowOf(letter);
    if (row < 0) return;
    // Only a section that is laid out now (in view or within the margin around it) is scrolled to.
    const auto [first, last] = _view->rowsAround(_view->viewport()->height());
    if (row < first || row > last || !_view->isMeasured(row)) return;
    _scrollFrom = _view->scrollValue();
    _scrollTo = std::min(_view->rowTop(row), _view->scrollMaximum());
    _scrollAnim.forward(0.0);
}

void ContactsPage::onRowClicked(int row, QPoint pos) {
    const ContactItem *c = _rows->contactAt(row);
    if (!c) return;
    const ContactItem contact = *c;
    if (ContactRows::avatarRect(_view->rowRect(row)).contains(pos)) openProfile(contact);
    else openChat(contact);
}

void ContactsPage::openChat(const ContactItem &contact) {
    auto chats = _container.read(chatListProvider);
    [](QPointer<ContactsPage> self, std::shared_ptr<ChatListNotifier> chats, ContactItem contact) -> QCoro::Task<void> {
        auto task = chats->createPrivateChatFromServer(contact.id, contact.name, contact.avatar);
        std::optional<ChatItem> chat = co_await std::move(task);
        if (!self) co_return;
        if (!chat) {
            ui::MessageBar::show(self, QStringLiteral("无法打开聊天"));
            co_return;
        }
        if (self->_isDesktop) {
            desktop::openChat(self->_container, SelectedChatInfo{chat->id, contact.name, contact.avatar, ChatType::private_});
            co_return;
        }
        router::AppNavigation::openChat(self, chat->id, contact.name, QStringLiteral("private"), contact.avatar);
    }(QPointer<ContactsPage>(this), chats, contact);
}

void ContactsPage::openProfile(const ContactItem &contact) {
    router::AppNavigation::openUserProfile(this, contact.uuid.value_or(contact.id), contact.name, contact.avatar);
}

void ContactsPage::openUserSearch() {
    if (_isDesktop) {
        desktop::openPanel(_container, DesktopProfileInfo{DesktopPanelType::searchUsers, QStringLiteral("search_users")});
        return;
    }
    log::line("Contacts", QStringLiteral("Add button pressed, pushing /search-users"));
    if (auto *nav = router::AppRouter::of(this)) (void)nav->push(QStringLiteral("/search-users"));
}

void ContactsPage::resizeEvent(QResizeEvent *) { place(); }

void ContactsPage::place() {
    const int w = width();
    _add->setGeometry(w - 16 - 32, (kBarHeight - 32) / 2, 32, 32);
    _filter->setGeometry(16, kBarHeight + 4, std::max(0, w - 32), 36);
    const int actionsTop = kBarHeight + 4 + 36 + 8;
    _actions->setGeometry(0, actionsTop, w, 104);
    for (QWidget *tile : _actions->findChildren<ContactActionTile *>()) tile->resize(w, tile->height());
    const int listTop = actionsTop + 104 + 1;
    const QRect listRect(0, listTop, w, std::max(0, height() - listTop));
    _view->setGeometry(listRect);
    _empty->setGeometry(listRect);
    _index->setGeometry(w - 2 - AlphabetIndexBar::kWidth, 0, AlphabetIndexBar::kWidth, std::max(0, height() - 70));
    _index->raise();
    _bubble->move((w - kBubble) / 2, (height() - kBubble) / 2);
}

void ContactsPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect(), t.colors.surface);
    p.setFont(theme::appFont(24, QFont::Bold));
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(16, 0, width() - 80, kBarHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("联系人"));
    const int dividerY = kBarHeight + 4 + 36 + 8 + 104;
    p.fillRect(QRectF(0, dividerY, width(), 0.5), t.divider.color);
}

void ContactsPage::mousePressEvent(QMouseEvent *event) {
    // A tap that no control takes leaves the filter field.
    _filter->field()->clearFocus();
    QWidget::mousePressEvent(event);
}

void ContactsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setPageVisible(true);
}

void ContactsPage::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    setPageVisible(false);
}

} // namespace lirune
