/*
 * Shows the contact list grouped by first letter, with a title bar, filter field, action rows and
 * letter index laid over one scrolling view. List changes and typed text both end in regroup,
 * which filters, groups, hands the sections to the row adapter and the letters to the index, and
 * switches between list and empty view. The filter and action rows are siblings of the list, so
 * placeHeader moves them by the scroll value to make them seem part of it. Taps on rows lead to a
 * chat or a profile, by a route that depends on the desktop flag.
 */
#include "features/contacts/pages/contacts_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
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
#include "features/contacts/widgets/alphabet_index_bar.h"
#include "features/contacts/widgets/contact_rows.h"
#include "features/contacts/widgets/contacts_page_parts.h"
#include "features/contacts/widgets/contacts_title_bar.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/search_input.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QMouseEvent>
#include "features/chat/widgets/chat_create/create_channel_sheet.h"
#include "features/chat/widgets/chat_create/create_group_sheet.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWheelEvent>

namespace lirune {

ContactsPage::ContactsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("contactsPage"));
    setAutoFillBackground(true);
    _contacts = container.read(contactListProvider);

    // The list fills the page; the title bar lies over its top, and the
    // filter field and the action rows scroll with the rows under it.
    _view = new ui::VirtualListView(this);
    // Room at the top of the scrolled content for the bar, the filter field and the action rows,
    // which are separate widgets and would otherwise cover the first rows.
    _view->setLeadingSpace(kHeaderHeight);
    _view->setAlwaysScrollable(true);
    // The letter index lies along the right edge, so the scroll bar runs
    // beside it rather than under its letters (both show with the rows); both
    // start below the filter field, whose right end they would cover.
    _view->setScrollBarInsets(kActionsTop, kIndexRight + AlphabetIndexBar::kWidth);
    _view->viewport()->installEventFilter(this);
    _bar = new ContactsTitleBar(this);
    // The bar asks for what lies beneath it through this callback, and paintUnderBar redraws that
    // part of the page into the bar's own painter.
    _bar->setBackdrop([this](QPainter &p, const QRect &area) { paintUnderBar(p, area); });

    _add = new IconButton(LineIcon::person, this);
    _add->setObjectName(QStringLiteral("contactsAdd"));
    _add->setIconColor(theme::AppTheme::active().colors.primary);
    _add->setCursor(Qt::PointingHandCursor);
    QObject::connect(_add, &QAbstractButton::clicked, this, [this] { openUserSearch(); });

    auto *texts = i18n::LiveTexts::of(this);
    _filter = new SearchInput(QString(), 36, 8, this);
    texts->bindTo(_filter->field(), QStringLiteral("search"), &QLineEdit::setPlaceholderText);
    QObject::connect(_filter->field(), &QLineEdit::textChanged, this, [this](const QString &t) { setQuery(t); });

    _actions = new ContactActionRows(this);
    texts->bindTo(_actions->groupTile(), QStringLiteral("new_group"), &QAbstractButton::setText);
    texts->bindTo(_actions->channelTile(), QStringLiteral("new_channel"), &QAbstractButton::setText);
    QObject::connect(_actions->groupTile(), &QAbstractButton::clicked, this,
                     [this] { (void)showCreateGroupSheet(this, _container, _isDesktop); });
    QObject::connect(_actions->channelTile(), &QAbstractButton::clicked, this,
                     [this] { (void)showCreateChannelSheet(this, _container, _isDesktop); });

    {
        // Below the last row the list shows the page's colour.
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().colors.surface);
        _view->viewport()->setPalette(palette);
    }
    // The page owns the adapter and the view only points to it, hence the reset in the destructor.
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
    // The title, the empty view and the status lines are painted in the language of the moment.
    texts->onChange([this] {
        for (QWidget *w : std::initializer_list<QWidget *>{this, _bar, _empty, _view->viewport()}) w->update();
    });

    // These widgets cover the list, so a wheel turn over them would not reach it by itself;
    // eventFilter passes it on.
    for (QWidget *w : std::initializer_list<QWidget *>{_bar, _add, _filter, _filter->field(), _actions,
                                                        _actions->groupTile(), _actions->channelTile()})
        w->installEventFilter(this);
    // A new layout can change the scroll value as well as the user can, so both signals put the
    // header back in step.
    _scrolled = _view->onScrolled([this] { placeHeader(); });
    _laidOut = _view->onLaidOut([this] { placeHeader(); });

    _stateConnection = QObject::connect(_contacts.get(), &ContactListNotifier::stateChanged, this, [this] { onListState(); });

    // Official accounts get their badge once the settings are in, and again
    // whenever they change.
    _settingsChanged = container.read(systemSettingsServiceProvider)->onChanged([this] { applyOfficial(); });
    applyOfficial();

    _scrollAnim.setDuration(kScrollToLetterMs);
    _scrollAnim.setCurves(ui::curves::easeOut);
    // Interpolates between the two ends stored by scrollToLetter: from 100 to 500, a curve value
    // of 0.5 gives 300.
    _scrollAnim.onTick([this] {
        _view->setScrollValue(_scrollFrom + qint64(double(_scrollTo - _scrollFrom) * _scrollAnim.curved()));
    });
    startMinuteTimer();
    // Loading waits for the first turn of the event loop, after construction has finished, and is
    // skipped unless the user is signed in. Until then the page shows what the notifier already
    // holds, through the onListState call below.
    _firstFrame = scheduler().singleShot(0, [this] {
        if (_container.read(authServiceProvider)->state().status == AuthStatus::authenticated)
            (void)_contacts->initialize();
    });
    onListState();
}

// The coroutine takes its data as parameters, not captures: the closure is a temporary that is
// gone once the call returns, while parameters live in the coroutine's frame. The page may be
// destroyed during the wait, so the guarded pointer is checked before use.
void ContactsPage::applyOfficial() {
    [](QPointer<ContactsPage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
        auto usersFuture = settings->officialUsers();
        std::optional<QSet<QString>> users = co_await usersFuture;
        if (!self) co_return;
        // No answer counts as an empty set, which leaves no account marked as official.
        self->_rows->setOfficialUsers(users.value_or(QSet<QString>()));
    }(QPointer<ContactsPage>(this), _container.read(systemSettingsServiceProvider));
}

ContactsPage::~ContactsPage() {
    stopMinuteTimer();
    QObject::disconnect(_stateConnection);
    // Members are destroyed before child widgets, so the adapter dies while the view still exists;
    // without this the view would keep a dangling pointer.
    _view->setAdapter(nullptr);
}

void ContactsPage::setQuery(const QString &query) {
    if (query == _query) return;
    _query = query;
    regroup();
    _bar->update(); // the field may lie under the bar
}

void ContactsPage::onListState() { regroup(); }

void ContactsPage::regroup() {
    // Keeping a copy in _groupedFrom holds the shared data alive, so a different list cannot turn
    // up at the same address and pass for the old one. _hasGrouping forces the first run, when
    // there is nothing to compare with.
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
    // The absence of letters means the absence of rows, so this one test decides between the list
    // with its index and the empty view; the two are not on show together.
    _index->setVisible(!letters.isEmpty());
    _empty->setFiltered(!_query.isEmpty());
    _empty->setVisible(letters.isEmpty());
    _view->setVisible(!letters.isEmpty());
    // The height of the index depends on the number of letters, so the layout is redone after each
    // grouping.
    place();
}

// The repaint on return makes up for the timer ticks missed while the page was hidden.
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

// Repaints the rows without regrouping them, so text that depends on the current time stays fresh
// while the list itself is unchanged.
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
    // A section near the end cannot reach the top: with its row at 5000 and a maximum of 4600, the
    // target is 4600. Without the limit the animation would aim past the end and seem to stop
    // early.
    _scrollTo = std::min(_view->rowTop(row), _view->scrollMaximum());
    _scrollAnim.forward(0.0);
}

void ContactsPage::onRowClicked(int row, QPoint pos) {
    const ContactItem *c = _rows->contactAt(row);
    if (!c) return;
    // A copy, because the pointer leads into the adapter's data, which a regroup may replace while
    // the action is under way.
    const ContactItem contact = *c;
    // The click position and the row's rectangle are both in viewport coordinates. A tap on the
    // avatar opens the profile, one elsewhere on the row the chat.
    if (ContactRows::avatarRect(_view->rowRect(row)).contains(pos)) openProfile(contact);
    else openChat(contact);
}

// The chat has to come from the server before it can be opened, so this returns at once and the
// rest follows when the answer arrives. No chat gives a message on the page; if the page is gone
// by then, nothing happens. The contact is passed by value so that it outlasts the click.
void ContactsPage::openChat(const ContactItem &contact) {
    auto chats = _container.read(chatListProvider);
    [](QPointer<ContactsPage> self, std::shared_ptr<ChatListNotifier> chats, ContactItem contact) -> QCoro::Task<void> {
        auto task = chats->createPrivateChatFromServer(contact.id, contact.name, contact.avatar);
        std::optional<ChatItem> chat = co_await std::move(task);
        if (!self) co_return;
        if (!chat) {
            ui::MessageBar::show(self, i18n::currentTexts().get(u"cannot_open_chat"));
            co_return;
        }
        if (self->_isDesktop) {
            desktop::openChat(self->_container, SelectedChatInfo{chat->id, contact.name, contact.avatar, ChatType::private_});
            co_return;
        }
        router::AppNavigation::openChat(self, chat->id, contact.name, QStringLiteral("private"), contact.avatar);
    }(QPointer<ContactsPage>(this), chats, contact);
}

// The profile is looked up by uuid where the contact has one, otherwise by its id.
void ContactsPage::openProfile(const ContactItem &contact) {
    router::AppNavigation::openUserProfile(this, contact.uuid.value_or(contact.id), contact.name, contact.avatar);
}

// On the desktop the search opens as a panel; elsewhere it is pushed as a route, and without a
// router around the page the press has no effect.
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
    _bar->setGeometry(0, 0, w, kBarHeight);
    _add->setGeometry(w - 16 - 32, (kBarHeight - 32) / 2, 32, 32);
    _view->setGeometry(rect());
    _empty->setGeometry(0, kHeaderHeight, w, std::max(0, height() - kHeaderHeight));
    // The letter index is as tall as its letters, centred on the page above
    // the bottom margin; like the scroll bar it starts no higher than the
    // action rows, so the filter field's right end (its clear button) stays
    // free at the top.
    const int indexSpan = std::max(0, height() - kIndexBottom);
    const int column = int(_index->letters().size()) * AlphabetIndexBar::kCell + 2 * AlphabetIndexBar::kPadding;
    // With a span of 600 and a column of 400 the index would start at 100, or at kActionsTop if
    // that is larger. The height is then cut to what remains of the span, so a long alphabet or a
    // low window cannot push it past the bottom margin.
    const int indexTop = std::max(kActionsTop, (indexSpan - column) / 2);
    _index->setGeometry(w - kIndexRight - AlphabetIndexBar::kWidth, indexTop, AlphabetIndexBar::kWidth,
                        std::max(0, std::min(column, indexSpan - indexTop)));
    _bubble->move((w - kBubble) / 2, (height() - kBubble) / 2);
    placeHeader();
}

void ContactsPage::placeHeader() {
    const int w = width();
    // Capped at the header's height, since the controls are out of sight by then. With the list
    // hidden the offset is 0, so the filter field is back in place above the empty view and the
    // query can still be changed.
    const int scrolled = _view->isVisible() ? int(std::min<qint64>(_view->scrollValue(), kHeaderHeight)) : 0;
    _filter->setGeometry(16, kFilterTop - scrolled, std::max(0, w - 32), 36);
    _actions->setGeometry(0, kActionsTop - scrolled, w, ContactActionRows::kHeight);
    // The order of these calls is the stacking order: the filter and action rows slide beneath the
    // bar, while the add button, the index and the letter bubble stay above it.
    _filter->raise();
    _actions->raise();
    _bar->raise();
    _add->raise();
    _index->raise();
    _bubble->raise();
    _bar->update();
}

// Repeats the page's stacking from the bottom up: background, rows, then the filter field and
// action rows. Rows come in viewport coordinates and are shifted to the page's. Only those that
// meet the area are painted, each between save and restore so that its painter settings do not
// leak into the next.
void ContactsPage::paintUnderBar(QPainter &p, const QRect &area) {
    p.fillRect(area, theme::AppTheme::active().colors.surface);
    if (_view->isVisible()) {
        const QPoint origin = _view->viewport()->mapTo(this, QPoint(0, 0));
        const auto [first, last] = _view->rowsAround(0);
        for (int row = first; row <= last && row < _rows->rowCount(); ++row) {
            const QRect at = _view->rowRect(row).translated(origin);
            if (!at.intersects(area)) continue;
            p.save();
            _rows->paintRow(p, row, at, ui::RowPaintState{});
            p.restore();
        }
    }
    if (_filter->geometry().intersects(area)) _filter->paintAt(p, _filter->geometry());
    if (_actions->geometry().intersects(area)) _actions->paintAt(p, _actions->geometry());
}

void ContactsPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().colors.surface);
}

void ContactsPage::mousePressEvent(QMouseEvent *event) {
    // A tap that no control takes leaves the filter field.
    _filter->field()->clearFocus();
    QWidget::mousePressEvent(event);
}

// The viewport is left out of the forwarding because the event sent to it passes through this same
// filter; forwarding it again would never end. Over the other widgets the wheel is consumed even
// when the list is hidden.
bool ContactsPage::eventFilter(QObject *watched, QEvent *event) {
    // The wheel over the bar, the filter field or the action rows scrolls
    // the list under them.
    if (event->type() == QEvent::Wheel && watched != _view->viewport()) {
        if (_view->isVisible()) QCoreApplication::sendEvent(_view->viewport(), event);
        return true;
    }
    // A row repainted under the bar shows through it.
    if (watched == _view->viewport() && event->type() == QEvent::Paint &&
        static_cast<QPaintEvent *>(event)->rect().top() < kBarHeight)
        _bar->update();
    return QWidget::eventFilter(watched, event);
}

// Showing and hiding the widget drive the page's visible state, so the minute timer stops while
// the page is not on screen.
void ContactsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setPageVisible(true);
}

void ContactsPage::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    setPageVisible(false);
}

} // namespace lirune
