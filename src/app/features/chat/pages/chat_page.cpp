/*
 * Shows the list of chats under a bar and a search field that lie over its top, for both the
 * desktop and the mobile layout. A state change of the chat notifier runs onListState, which
 * brings the rows up to date, then the bar, then the choice between list and empty view. User
 * actions go to the notifier, and the rows follow when it reports back. On mobile the viewport's
 * mouse events are turned into taps, swipes and long presses, and edit mode puts a second adapter
 * into the same view. Loading starts after the first show.
 */
#include "features/chat/pages/chat_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/platform_registry.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_edit_mode_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_list/chat_create_menus.h"
#include "features/chat/widgets/chat_list/chat_edit_bar.h"
#include "features/chat/widgets/chat_list/chat_edit_rows.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"
#include "features/chat/widgets/chat_list/chat_page_bar.h"
#include "features/chat/widgets/chat_list/chat_preview_dialog.h"
#include "features/chat/widgets/chat_list/chat_row_menu.h"
#include "features/chat/widgets/chat_list/chat_row_swipe.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/haptic_feedback.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMouseEvent>
#include "features/chat/widgets/chat_create/create_channel_sheet.h"
#include "features/chat/widgets/chat_create/create_group_sheet.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace lirune {
namespace {

// The chat type as the text the mobile route takes. private_ leaves the switch and shares the last
// return, so a value not listed gives "private" too.
QString chatPageTypeText(ChatItemType type) {
    switch (type) {
    case ChatItemType::group: return QStringLiteral("group");
    case ChatItemType::channel: return QStringLiteral("channel");
    case ChatItemType::private_: break;
    }
    return QStringLiteral("private");
}

} // namespace

// Builds the widgets and adapters first, then the connections, and fills the page at the end from
// the state already there. Desktop gets a selected row, clicks and a context menu; mobile gets
// swipes and edit mode instead.
ChatPage::ChatPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("chatPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The list fills the page; the bar and the search field lie over its
    // top, and the rows scroll on under the bar.
    _view = new ui::VirtualListView(this);
    _view->setObjectName(QStringLiteral("chatListRows"));
    _view->setAutoFillBackground(false);
    _view->viewport()->setAutoFillBackground(false);
    if (isDesktop) _view->viewport()->setCursor(Qt::PointingHandCursor);
    // Through this filter the page sees the viewport's paints, wheel and pointer events before the
    // list does; see eventFilter.
    _view->viewport()->installEventFilter(this);
    // Keeps the first row clear of the bar and the search field while the list is at its top. The
    // empty view gets the same room as a margin.
    _view->setLeadingSpace(kHeaderHeight);
    // An opaque list: a row that changes place moves the pixels of the rows
    // it passes instead of painting them again.
    _view->setBackdrop([](QPainter &p, const QRect &area) {
        p.fillRect(area, ChatListItem::background(theme::AppTheme::isDark()));
    });
    col->addWidget(_view, 1);
    _empty = new ChatListEmptyView(this);
    _empty->setContentsMargins(0, kHeaderHeight, 0, 0);
    col->addWidget(_empty, 1);
    _search = new ChatSearchField(this);
    _search->installEventFilter(this);
    _bar = new ChatPageBar(isDesktop, this);
    _bar->installEventFilter(this);
    _bar->setBackdrop([this](QPainter &p, const QRect &area) { paintUnderBar(p, area); });
    _editBar = new ChatEditBar(this);
    _editBar->hide();
    col->addWidget(_editBar);
    _rows = std::make_unique<ChatListRows>(_view);
    _editRows = std::make_unique<ChatEditRows>(_view);
    _view->setAdapter(_rows.get());

    QObject::connect(_bar->createButton(), &QAbstractButton::clicked, this, [this] { showCreateOptions(); });
    QObject::connect(_bar->composeButton(), &QAbstractButton::clicked, this, [this] { startNewChat(); });
    QObject::connect(_search, &QAbstractButton::clicked, this, [this] { openSearch(); });

    _chats = container.read(chatListProvider);
    _stateConnection = QObject::connect(_chats.get(), &ChatListNotifier::stateChanged, this, [this] { onListState(); });
    // The bar, the empty line and the painted rows follow a language change.
    chat_texts::onChange(this, [this] {
        onListState();
        _view->viewport()->update();
    });
    if (isDesktop) {
        // The plain pointer is enough in the callback, since it runs when that very object
        // changes; selected itself is not kept by the lambda.
        auto selected = container.read(selectedChatIdProvider);
        _rows->setSelected(selected->value());
        _selection = selected->onChanged([this, s = selected.get()] { _rows->setSelected(s->value()); });
    }
    if (isDesktop) {
        // A click may report a row outside the list, so the index is tested before it is used.
        _clicks = _view->onRowClicked([this](int row, QPoint) {
            if (row >= 0 && row < _rows->rowCount()) openChat(_rows->rows()[row]);
        });
        _menus = _view->onRowContextMenu([this](int row, QPoint global) { showRowMenu(row, global); });
    } else {
        // value() gives a null pointer for a chat never swiped and adds no entry, so painting a
        // row does not create a swipe for it.
        _rows->setOffsetOf([this](const QString &id) {
            const auto swipe = _swipes.value(id);
            return swipe ? swipe->offset() : 0.0;
        });
        _rows->setPaintBehind([this](QPainter &p, const QRect &rect, const ChatItem &chat) {
            if (const auto swipe = _swipes.value(chat.id)) swipe->paintButtons(p, rect, chat);
        });
        // Set on mobile alone, which is why the code shared by both layouts tests it for null.
        _editMode = container.read(chatEditModeProvider);
        _editConnection =
            QObject::connect(_editMode.get(), &ChatEditMode::changed, this, [this] { onEditModeChanged(); });
        QObject::connect(_bar->editButton(), &QAbstractButton::clicked, this, [this] { toggleEditMode(); });
        QObject::connect(_bar->trailingTextButton(), &QAbstractButton::clicked, this, [this] { selectAll(); });
        QObject::connect(_editBar->markReadButton(), &QAbstractButton::clicked, this, [this] { markSelectedAsRead(); });
        QObject::connect(_editBar->deleteButton(), &QAbstractButton::clicked, this, [this] { deleteSelected(); });
    }
    _scrolled = _view->onScrolled([this] {
        placeHeader();
        maybeLoadMore();
    });
    // A new layout can change the scroll position or put widgets in another order without a scroll
    // event, so the header is placed again.
    _laidOut = _view->onLaidOut([this] { placeHeader(); });
    if (auto *lifecycle = platform::registry().get<platform::AppLifecycle>()) {
        _lifecycle = lifecycle->onChanged([this](platform::LifecycleState s) {
            if (s == platform::LifecycleState::resumed) refreshOnResume();
        });
    }

    // The official accounts, once the settings are in (none until then),
    // and again whenever they change.
    _settingsChanged = container.read(systemSettingsServiceProvider)->onChanged([this] { applyOfficial(); });
    applyOfficial();

    // The connections above report later changes only; the state the notifier already has must be
    // applied by hand.
    onListState();
    // The mode lives in the container, not in the page, so it may already be on when the page is
    // built.
    if (_editMode) onEditModeChanged();
}

// Both signals are cut before the members go, since a late one would run a slot on destroyed rows.
// The adapter is taken out because the adapters are members and die before the base class deletes
// the view that uses them.
ChatPage::~ChatPage() {
    QObject::disconnect(_stateConnection);
    QObject::disconnect(_editConnection);
    _view->setAdapter(nullptr);
}

int ChatPage::rowCount() const { return _rows->rowCount(); }

bool ChatPage::isSignedIn() const {
    return _container.read(authServiceProvider)->isSignedIn();
}

void ChatPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Later shows, such as coming back to the page, start nothing again.
    if (_started) return;
    _started = true;
    // Runs after the first frame has been painted.
    _firstFrame = scheduler().singleShot(0, [this] { afterFirstFrame(); });
}

// Self is a guarded pointer and the settings a shared one, both passed as parameters, so they live
// as long as the coroutine and not just as long as the lambda.
void ChatPage::applyOfficial() {
    [](QPointer<ChatPage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
        // Both sets are requested before the first await, so the second request does not wait for
        // the first answer.
        auto usersFuture = settings->officialUsers();
        auto chatsFuture = settings->officialChats();
        std::optional<QSet<QString>> users = co_await usersFuture;
        std::optional<QSet<QString>> chats = co_await chatsFuture;
        if (!self) co_return;
        // Sets that failed to load mark nothing official.
        self->_rows->setOfficial(users.value_or(QSet<QString>()), chats.value_or(QSet<QString>()));
    }(QPointer<ChatPage>(this), _container.read(systemSettingsServiceProvider));
}

// Spreads the start-up work: the chat list at once, the contacts and the sync of official contacts
// after delays of their own. Nothing is loaded while signed out.
void ChatPage::afterFirstFrame() {
    if (!isSignedIn()) return;
    (void)_chats->initialize();
    _contactsStep = scheduler().singleShot(kContactsDelayMs, [this] {
        (void)_container.read(contactListProvider)->initialize();
    });
    _officialStep = scheduler().singleShot(kOfficialSyncDelayMs, [this] {
        [](QPointer<ChatPage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
            // Contacts and chats are fetched again after the sync has ended, so that they can show
            // what it changed. The page may be gone by then.
            co_await settings->syncOfficialContacts();
            if (!self) co_return;
            (void)self->_container.read(contactListProvider)->loadFromServer();
            (void)self->_chats->silentRefresh();
        }(QPointer<ChatPage>(this), _container.read(systemSettingsServiceProvider));
    });
}

void ChatPage::refreshOnResume() {
    if (!isSignedIn()) return;
    (void)_chats->silentRefresh();
    (void)_container.read(contactListProvider)->silentRefresh();
}

// Order matters: the bar and the empty test read the row count that applyRows sets, and
// placeHeader reads whether the view is visible.
void ChatPage::onListState() {
    applyRows();
    refreshBar();
    const i18n::AppLocalizations l10n(_container.read(i18n::languageProvider)->state());
    _empty->setText(l10n.noChats());
    const bool empty = _rows->rowCount() == 0;
    _empty->setVisible(empty);
    _view->setVisible(!empty);
    placeHeader();
}

// Picks the cheapest update by version: nothing new, one row moved or changed, or the whole list.
// The one-row path needs the change to follow directly on the rows shown: at version 7, change 8
// can be applied alone, but 9 means that 8 was missed and all rows are taken again.
void ChatPage::applyRows() {
    const ChatListChange &change = _chats->lastChange();
    const bool same = change.version == _rowsVersion;
    const bool oneRow = change.isOneRow() && change.version == _rowsVersion + 1;
    _rowsVersion = change.version;
    // Not used in edit mode, where the second adapter needs the new rows as well. When applyRow
    // returns false, the full update below takes over.
    if (oneRow && !isEditing() && _rows->applyRow(change.from, change.to, _chats->rowPointerAt(change.to))) return;
    // The state may change without the rows, for instance when a loading flag or the language
    // does; swipes and rows are then left alone.
    if (same) {
        if (isEditing()) _editRows->setRows(_chats->state().allChats());
        return;
    }
    const ChatRows all = _chats->state().allRows();
    _rows->apply(all);
    if (!_swipes.isEmpty()) {
        // A row that leaves the list loses its swipe.
        QSet<QString> ids;
        for (const ChatItem &c : all) ids.insert(c.id);
        // erase() returns the next entry, so the loop steps on by itself just for the entries it
        // keeps.
        for (auto it = _swipes.begin(); it != _swipes.end();) it = ids.contains(it.key()) ? std::next(it) : _swipes.erase(it);
    }
    if (isEditing()) _editRows->setRows(all.toList());
}

void ChatPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeHeader();
}

// Runs on scroll, layout, resize and list changes, and must be cheap when nothing has moved. The
// scroll is capped at kHeaderHeight as a 64-bit value before it becomes an int, so a very long
// list cannot overflow it. With 30 scrolled, the search field sits 30 higher, partly behind the
// bar; a hidden list counts as 0 and brings the field back.
void ChatPage::placeHeader() {
    // The search field sits under the bar and scrolls away with the rows.
    const int scrolled = _view->isVisible() ? int(std::min<qint64>(_view->scrollValue(), kHeaderHeight)) : 0;
    const QRect bar(0, 0, width(), ChatPageBar::kHeight);
    const QRect search(kSearchInset, ChatPageBar::kHeight - scrolled, std::max(0, width() - 2 * kSearchInset),
                       ChatSearchField::kHeight);
    // Once the scroll has passed the cap the rectangles stay the same, so further scrolling ends
    // here without a repaint.
    if (_bar->geometry() == bar && _search->geometry() == search && headerOnTop()) return;
    _bar->setGeometry(bar);
    _search->setGeometry(search);
    // The bar is raised last and so ends on top, with the search field next below it, as
    // headerOnTop expects.
    _search->raise();
    _bar->raise();
    _bar->update();
}

bool ChatPage::headerOnTop() const {
    // The bar topmost of the page's widgets, the search field right under it.
    QList<const QWidget *> top;
    // Qt keeps the children in stacking order with the topmost last, and raise() moves a widget to
    // the end. Walking backwards and skipping children that are no widgets, such as the layout,
    // finds the top two.
    const QObjectList &kids = children();
    for (auto it = kids.crbegin(); it != kids.crend() && top.size() < 2; ++it)
        if ((*it)->isWidgetType()) top.append(static_cast<const QWidget *>(*it));
    return top.size() == 2 && top[0] == _bar && top[1] == _search;
}

// Paints for the bar's backdrop what the page shows there, in the same order from back to front:
// background, rows, search field. The rows come from the adapter now in use, so edit mode looks
// right under the bar too.
void ChatPage::paintUnderBar(QPainter &p, const QRect &area) {
    p.fillRect(area, ChatListItem::background(theme::AppTheme::isDark()));
    if (_view->isVisible()) {
        const ui::VirtualListAdapter *rows = isEditing() ? static_cast<ui::VirtualListAdapter *>(_editRows.get())
                                                         : static_cast<ui::VirtualListAdapter *>(_rows.get());
        // Row rectangles are in the viewport's coordinates, while the area and the painter use the
        // page's.
        const QPoint origin = _view->viewport()->mapTo(this, QPoint(0, 0));
        const auto [first, last] = _view->rowsAround(0);
        // The range is also held to the adapter's row count, in case the view's layout and the
        // adapter disagree for a moment.
        for (int row = first; row <= last && row < rows->rowCount(); ++row) {
            const QRect at = _view->rowRect(row).translated(origin);
            if (!at.intersects(area)) continue;
            ui::RowPaintState state;
            state.selected = rows->isRowSelected(row);
            p.save();
            rows->paintRow(p, row, at, state);
            p.restore();
        }
    }
    if (_search->geometry().intersects(area)) _search->paintAt(p, _search->geometry());
}

void ChatPage::refreshBar() {
    const ChatListState &state = _chats->state();
    const i18n::AppLocalizations l10n(_container.read(i18n::languageProvider)->state());
    if (isEditing()) {
        _bar->editButton()->setText(l10n.done());
        _bar->setTitle(_selectedChatIds.isEmpty()
                           ? l10n.get(u"chat_select_chats")
                           : l10n.get(u"selected_count") + QLatin1Char(' ') + QString::number(_selectedChatIds.size()),
                       false);
        // The button offers to clear the choice once as many chats are chosen as there are rows,
        // the same test selectAll uses: 5 of 5 offers to deselect, 3 of 5 to select all.
        _bar->setTrailingText(_selectedChatIds.size() == _rows->rowCount() ? l10n.get(u"deselect_all")
                                                                            : l10n.selectAll());
        _editBar->setTexts(l10n.markAsRead());
        _editBar->setEnabledButtons(!_selectedChatIds.isEmpty());
        return;
    }
    // Tested because this part runs for the desktop bar too; the editing branch above is reached
    // on mobile alone.
    if (_bar->editButton()) _bar->editButton()->setText(l10n.get(u"edit"));
    _bar->setTrailingText(QString());
    const bool refreshing = state.isLoading || state.isSilentLoading;
    _bar->setTitle(refreshing ? l10n.refreshing() : l10n.tabChat(), refreshing);
}

// True all the while the list is near its end, so one scroll can call loadMoreChats many times. A
// list too short to scroll is at its end already and passes as well.
void ChatPage::maybeLoadMore() {
    if (_view->scrollValue() >= _view->scrollMaximum() - kLoadMoreDistance) (void)_chats->loadMoreChats();
}

bool ChatPage::eventFilter(QObject *watched, QEvent *event) {
    // The wheel over the bar or the search field scrolls the list under them.
    if ((watched == _bar || watched == _search) && event->type() == QEvent::Wheel) {
        // The event sent on passes through this filter again as one of the viewport's, so it also
        // reaches the check for more chats below.
        if (_view->isVisible()) QCoreApplication::sendEvent(_view->viewport(), event);
        return true;
    }
    // A row repainted under the bar shows through it: the whole bar is
    // painted again (its blur reaches beyond the row), unless this paint
    // covers the bar already (the bar's own repaint paints what lies under it).
    if (watched == _view->viewport() && event->type() == QEvent::Paint) {
        // The bar's place in the viewport's coordinates, which the region of the paint event uses.
        const QRect bar(_view->viewport()->mapFrom(this, _bar->pos()), _bar->size());
        const QRegion &painted = static_cast<QPaintEvent *>(event)->region();
        // The second test stops a loop: updating the bar paints the viewport under it, and without
        // the test that paint would ask for the next update.
        if (painted.intersects(bar) && !(QRegion(bar) - painted).isEmpty()) _bar->update();
    }
    // A pointer event the mobile layout has handled ends here and reaches neither the view nor the
    // switch below.
    if (watched == _view->viewport() && !_isDesktop && mobilePointer(event)) return true;
    if (watched == _view->viewport()) {
        // A list shorter than the view does not scroll; a wheel or a drag on
        // it still counts as a scroll at the end.
        switch (event->type()) {
        case QEvent::Wheel: maybeLoadMore(); break;
        case QEvent::MouseButtonPress: _dragging = true; break;
        case QEvent::MouseButtonRelease: _dragging = false; break;
        case QEvent::MouseMove:
            // The buttons are tested as well, since _dragging stays set when the release went to
            // another widget.
            if (_dragging && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton) maybeLoadMore();
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ChatListItem::background(theme::AppTheme::isDark()));
}

// Desktop selects the chat within the same window, while mobile goes to the chat's own page
// through the router.
void ChatPage::openChat(const ChatItem &chat) {
    if (_isDesktop) {
        desktop::openChat(_container, SelectedChatInfo{chat.id, chat.name, chat.avatar, chatTypeOf(chat.type)});
        return;
    }
    router::AppNavigation::openChat(this, chat.id, chat.name, chatPageTypeText(chat.type), chat.avatar);
}

// One place for the actions of the swipe buttons, the desktop row menu and the mobile preview.
// Results are dropped; the rows change when the notifier reports its new state.
void ChatPage::handleSwipeAction(const ChatItem &chat, SwipeAction action) {
    switch (action) {
    case SwipeAction::pin: (void)_chats->togglePin(chat.id); break;
    case SwipeAction::mute: (void)_chats->toggleMute(chat.id); break;
    case SwipeAction::read: (void)_chats->toggleUnread(chat.id); break;
    case SwipeAction::delete_: {
        (void)_chats->deleteChat(chat.id);
        ui::MessageBarOptions options;
        options.durationMs = kDeletedToastMs;
        ui::MessageBar::show(this, chat_texts::text(u"deleted"), options);
        break;
    }
    }
}

void ChatPage::showRowMenu(int row, const QPoint &globalPos) {
    if (row < 0 || row >= _rows->rowCount()) return;
    // Copied, since rows can move while the menu is open; the action then still meets the chat
    // that was clicked and not whatever took its row.
    const ChatItem chat = _rows->rows()[row];
    QPointer<ChatPage> self(this);
    ChatRowMenu::open(this, globalPos, chat, [self, chat](SwipeAction action) {
        if (self) self->handleSwipeAction(chat, action);
    });
}

void ChatPage::showCreateOptions() {
    QPointer<ChatPage> self(this);
    if (_isDesktop) {
        // Of the kinds, this menu acts on new group and new channel; finding users has the compose
        // button on desktop.
        DesktopCreateMenu::open(_bar->createButton(), [self](ChatCreateKind kind) {
            if (!self) return;
            if (kind == ChatCreateKind::newGroup) (void)showCreateGroupSheet(self, self->_container, true);
            if (kind == ChatCreateKind::newChannel) (void)showCreateChannelSheet(self, self->_container, true);
        });
        return;
    }
    ui::showBottomSheet(this, new ChatCreateSheet, ui::ModalOptions{true, QColor(0, 0, 0, 0)})
        .then([self](const QVariant &chosen) {
            // The sheet answers with the kind as a number. An invalid answer means nothing was
            // chosen, and the page may be gone by then.
            if (!self || !chosen.isValid()) return;
            auto *nav = router::AppRouter::of(self);
            switch (ChatCreateKind(chosen.toInt())) {
            case ChatCreateKind::searchUsers:
                if (nav) (void)nav->push(QStringLiteral("/search-users"));
                break;
            case ChatCreateKind::scanQr:
                if (nav) (void)nav->push(QStringLiteral("/scan"));
                break;
            case ChatCreateKind::newGroup: (void)showCreateGroupSheet(self, self->_container); break;
            case ChatCreateKind::newChannel: (void)showCreateChannelSheet(self, self->_container); break;
            }
        });
}

// Desktop opens the user search as a panel beside the list; mobile pushes a route, and does
// nothing when no router is found. openSearch works the same way.
void ChatPage::startNewChat() {
    if (_isDesktop) {
        desktop::openPanel(_container, DesktopProfileInfo{DesktopPanelType::searchUsers, QStringLiteral("search_users")});
        return;
    }
    if (auto *nav = router::AppRouter::of(this)) (void)nav->push(QStringLiteral("/search-users"));
}

void ChatPage::openSearch() {
    if (_isDesktop) {
        desktop::openPanel(_container, DesktopProfileInfo{DesktopPanelType::search, QStringLiteral("search")});
        return;
    }
    if (auto *nav = router::AppRouter::of(this)) (void)nav->push(QStringLiteral("/search"));
}

// ---------------------------------------------------------------------------
// Mobile layout: swipes, long press, edit mode

ChatRowSwipe *ChatPage::swipeOf(const QString &chatId) const { return _swipes.value(chatId).get(); }

// Makes the swipe on first use, unlike swipeOf, which may return null. The repaint goes by chat id
// because the row's index can change while the swipe lives; applyRows drops it with its chat.
ChatRowSwipe *ChatPage::ensureSwipe(const QString &chatId) {
    auto &slot = _swipes[chatId];
    if (!slot) slot = std::make_shared<ChatRowSwipe>([this, chatId] { _rows->repaintChat(chatId); });
    return slot.get();
}

// Turns press, move and release into a tap, a swipe or a long press, and returns true when the
// event is used up. A press resets the flags, a move past the slop rules out tap and long press,
// and the release acts on what is left.
bool ChatPage::mobilePointer(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton) return false;
        const int row = _view->rowAt(e->position().toPoint());
        _pressed = true;
        _moved = _swiping = _longPressed = false;
        _pressPos = _lastPos = e->position();
        // Keeps the id and not the row, because the list may change before the release. It is
        // empty when the press hit no row, and then nothing follows.
        _pressChat = isEditing() ? (row >= 0 && row < _editRows->rowCount() ? _editRows->rows()[row].id : QString())
                                 : (row >= 0 && row < _rows->rowCount() ? _rows->rows()[row].id : QString());
        if (!_pressChat.isEmpty() && !isEditing()) {
            _longPress = scheduler().singleShot(kLongPressMs, [this] {
                // Looked up again when the timer fires: the chat may have left the list, and the
                // finger may have lifted or moved.
                const int index = _rows->indexOf(_pressChat);
                if (!_pressed || _moved || index < 0) return;
                // Tells the release that this press is spent, so the chat does not open behind the
                // preview.
                _longPressed = true;
                HapticFeedback::heavy();
                showChatPreview(_rows->rows()[index]);
            });
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!_pressed) return false;
        const QPointF d = e->position() - _pressPos;
        // The direction is settled once, on the first move past the slop: 20 across and 5 down
        // starts a swipe, 5 across and 20 down does not, and neither becomes a tap later.
        if (!_moved && (std::abs(d.x()) > kSwipeSlop || std::abs(d.y()) > kSwipeSlop)) {
            _moved = true;
            _longPress.cancel();
            _swiping = !isEditing() && !_pressChat.isEmpty() && std::abs(d.x()) > std::abs(d.y());
        }
        // The swipe gets the step since the last event, not the way from the press. Pressed at
        // 100, with 104 within the slop and 115 beyond it, the first step is 11, so the row does
        // not jump by the whole 15.
        if (_swiping) ensureSwipe(_pressChat)->dragUpdate(e->position().x() - _lastPos.x());
        _lastPos = e->position();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !_pressed) return false;
        _pressed = false;
        _longPress.cancel();
        if (_swiping) {
            ensureSwipe(_pressChat)->dragEnd();
            return true;
        }
        // A drag that was no swipe, a long press already served or a press on no row ends without
        // an action.
        if (_moved || _longPressed || _pressChat.isEmpty()) return true;
        if (isEditing()) {
            toggleChosen(_pressChat);
            return true;
        }
        const int index = _rows->indexOf(_pressChat);
        if (index < 0) return true;
        const ChatItem chat = _rows->rows()[index];
        ChatRowSwipe *swipe = ensureSwipe(chat.id);
        bool opensChat = false;
        // The swipe decides what the tap means from where it fell on the row: open the chat, run
        // one of the buttons, or neither, in which case nothing more happens here.
        const auto action = swipe->tap(swipe->targetAt(e->position().x(), _view->viewport()->width()), &opensChat);
        if (opensChat) openChat(chat);
        else if (action) handleSwipeAction(chat, *action);
        return true;
    }
    default: return false;
    }
}

ChatPreviewDialog *ChatPage::showChatPreview(const ChatItem &chat) {
    QPointer<ChatPage> self(this);
    // Builds one callback per action, each with its own copy of the chat and a guarded page, since
    // the dialog may run them after the page is gone.
    const auto run = [self, chat](SwipeAction action) {
        return [self, chat, action] {
            if (self) self->handleSwipeAction(chat, action);
        };
    };
    ChatPreviewDialog::Callbacks callbacks;
    callbacks.onOpen = [self, chat] {
        if (self) self->openChat(chat);
    };
    callbacks.onTogglePin = run(SwipeAction::pin);
    callbacks.onToggleMute = run(SwipeAction::mute);
    callbacks.onToggleRead = run(SwipeAction::read);
    callbacks.onDelete = run(SwipeAction::delete_);
    return ChatPreviewDialog::open(this, _container, chat, theme::AppTheme::isDark(), std::move(callbacks));
}

// False on desktop whatever the shared mode says, so the desktop list keeps its normal rows.
bool ChatPage::isEditing() const { return !_isDesktop && _editMode && _editMode->value(); }

void ChatPage::toggleEditMode() {
    if (!_editMode) return;
    // Cleared before the mode is switched, because onEditModeChanged hands the chosen ids to the
    // edit rows.
    _selectedChatIds.clear();
    _editMode->set(!_editMode->value());
}

void ChatPage::onEditModeChanged() {
    const bool editing = isEditing();
    if (editing) {
        // Rows and choice are set before the adapter goes in, so the view does not start from
        // those of an earlier edit. applyRows keeps them current while the mode is on.
        _editRows->setRows(_rows->rows().toList());
        _editRows->setChosen(_selectedChatIds);
        _view->setAdapter(_editRows.get());
    } else {
        _selectedChatIds.clear();
        _view->setAdapter(_rows.get());
    }
    _editBar->setVisible(editing);
    refreshBar();
}

void ChatPage::selectAll() {
    if (!isEditing()) return;
    // Taken before the list is cleared, since the count would be 0 afterwards.
    const bool all = _selectedChatIds.size() == _rows->rowCount();
    _selectedChatIds.clear();
    if (!all)
        for (const ChatItem &c : _rows->rows()) _selectedChatIds.append(c.id);
    _editRows->setChosen(_selectedChatIds);
    refreshBar();
}

void ChatPage::toggleChosen(const QString &chatId) {
    if (!isEditing()) return;
    // removeOne returns false when the id was not chosen, and it is then added; a second tap
    // undoes the first.
    if (!_selectedChatIds.removeOne(chatId)) _selectedChatIds.append(chatId);
    _editRows->setChosen(_selectedChatIds);
    refreshBar();
}

void ChatPage::markSelectedAsRead() {
    for (const QString &id : std::as_const(_selectedChatIds)) {
        const int index = _rows->indexOf(id);
        // toggleUnread flips the state, so a chat without unread messages is skipped or it would
        // be marked unread. An id no longer in the list is skipped too.
        if (index >= 0 && _rows->rows()[index].unreadCount > 0) (void)_chats->toggleUnread(id);
    }
    _selectedChatIds.clear();
    if (_editMode) _editMode->set(false);
}

void ChatPage::deleteSelected() {
    if (_selectedChatIds.isEmpty()) return;
    HapticFeedback::medium();
    QPointer<ChatPage> self(this);
    // A copy, so that exactly the chats counted in the question are deleted, even if the choice
    // changes while the dialog is open.
    const QStringList ids = _selectedChatIds;
    ui::ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, 138);
    ui::showDialog(this, new ChatDeleteConfirm(int(ids.size())), options).then([self, ids](const QVariant &answer) {
        if (self && answer.isValid() && answer.toBool()) self->performDelete(ids);
    });
}

// Ends edit mode without waiting for the calls. The ids are the caller's copy, so clearing the
// choice here does not touch the list being worked through.
void ChatPage::performDelete(const QStringList &ids) {
    for (const QString &id : ids) (void)_chats->hideChatFromServer(id);
    _selectedChatIds.clear();
    if (_editMode) _editMode->set(false);
}

} // namespace lirune
