/*
 * Shows the user's own moments, the moments they liked and the comments and likes they received,
 * as three tabs under one top bar. loadData fetches the lists one after another into _lists,
 * copies them into the row adapters and calls _render, which chooses between spinner, list and
 * empty view. Row taps open a moment or its action sheet, and after a change or a closed detail
 * page the lists are loaded again. The coroutines can outlive the page, so they hold a QPointer to
 * it and test that after each wait. The tab bar floats over the lists and paints the rows beneath
 * it itself.
 */
#include "features/moments/pages/moment_notifications_page.h"

#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/virtual_list.h"
#include "core/utils/path_segment.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_page_top_bar.h"
#include "features/moments/providers/moment_notifier.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/utils/notification_items.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/notification_list_rows.h"
#include "features/moments/widgets/notification_sheets.h"
#include "features/moments/widgets/notification_tab_bar.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace lirune {

namespace {

// The list under `data` of an answer: absent or null is empty; anything
// else that is not a list fails the load.
QList<Json> notificationsPageList(const std::optional<Json> &data) {
    QList<Json> out;
    // Data that is present but not an object also counts as an empty list; the throw below is kept
    // for a `list` of the wrong type.
    if (!data || !data->is_object()) return out;
    const auto it = data->find("list");
    if (it == data->end() || it->is_null()) return out;
    // The exception lands in loadData's catch, so the requests that would have followed are not
    // made in that load.
    if (!it->is_array()) throw JsonReadError("data.list is not a list");
    for (const Json &item : *it) out.append(item);
    return out;
}

} // namespace

// Builds the page in dependency order: top bar, the stack of spinner and tabs, the pull to
// refresh, the three tab pages, then the tab bar that lies over them. The first load starts at the
// very end, because loadData renders at once and _render touches nearly all of these widgets.
MomentNotificationsPage::MomentNotificationsPage(bool isDesktop, QWidget *parent)
    : QWidget(parent), _isDesktop(isDesktop), _dark(theme::AppTheme::isDark()) {
    setObjectName(QStringLiteral("momentNotificationsPage"));
    if (AppContainer *c = AppContainer::current()) _client = c->read(apiClientProvider);
    const MomentPalette pal = MomentPalette::of(_dark);
    const MomentPageTopBar top =
        MomentPageTopBar::build(this, pal, QStringLiteral("notificationsBack"), QMargins(4, 4, 8, 4), pal.card);
    QVBoxLayout *col = top.column;
    QWidget *bar = top.bar;
    bar->setObjectName(QStringLiteral("notificationsTopBar"));
    QHBoxLayout *row = top.row;
    _back = top.back;
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *title = new QLabel(bar);
    texts->bindTo(title, QStringLiteral("moment_notifications"), &QLabel::setText);
    title->setObjectName(QStringLiteral("notificationsTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:17px;font-weight:600;").arg(pal.text.name()));
    _clear = new IconButton(LineIcon::cleaning, bar);
    _clear->setObjectName(QStringLiteral("clearNotifications"));
    texts->bindTo(_clear, QStringLiteral("moment_clear_all"), &QWidget::setToolTip);
    _clear->setIconColor(pal.text);
    // The title stays centred whether the clear button shows or not.
    auto *balance = new QWidget(bar);
    balance->setFixedSize(48, 48);
    row->addWidget(title, 1);
    row->addWidget(_clear);
    row->addWidget(balance);

    // The tab views fill the page below the top bar; the tab bar lies over
    // their top (placed in resizeEvent) and the rows scroll on under it.
    auto *bodyHost = new QWidget(this);
    _bodyHost = bodyHost;
    _body = new QStackedLayout(bodyHost);
    _loading = new QWidget(bodyHost);
    _loading->setObjectName(QStringLiteral("notificationsLoading"));
    auto *lcol = new QVBoxLayout(_loading);
    // The top margin equals the tab bar's height, so the spinner is centred in the part of the
    // body the bar leaves free.
    lcol->setContentsMargins(0, NotificationTabBar::kHeight, 0, 0);
    lcol->addWidget(new ProgressRing(32, pal.accent, 3, _loading), 0, Qt::AlignCenter);
    _tabsHost = new QWidget(bodyHost);
    _tabs = new QStackedLayout(_tabsHost);
    // A pull runs the same loadData as the first load. The second callback repaints the indicator,
    // which is created further down, hence its null test.
    _pull = std::make_unique<ui::PullToRefresh>([this]() -> QCoro::Task<void> { return loadData(); },
                                                [this] {
                                                    if (_pullIndicator) _pullIndicator->update();
                                                });
    _pullGestures = std::make_unique<ui::PullGestureFilter>(*_pull);
    static const char *const kNames[] = {"myMomentsList", "myLikesList", "receivedList"};
    for (int i = 0; i < 3; ++i) {
        const Tab tab = Tab(i);
        auto *page = new QWidget(_tabsHost);
        auto *stack = new QStackedLayout(page);
        // StackAll would show list and empty view on top of each other; _render hides one of the
        // two by the length of the tab's list.
        stack->setStackingMode(QStackedLayout::StackAll);
        _views[size_t(i)] = new ui::VirtualListView(page);
        _views[size_t(i)]->setObjectName(QString::fromLatin1(kNames[i]));
        // The page colour is set on the view and on its viewport, since the viewport fills its own
        // background with its own palette.
        QPalette vp = _views[size_t(i)]->palette();
        vp.setColor(QPalette::Base, pal.page);
        vp.setColor(QPalette::Window, pal.page);
        _views[size_t(i)]->setPalette(vp);
        _views[size_t(i)]->viewport()->setPalette(vp);
        _views[size_t(i)]->viewport()->setAutoFillBackground(true);
        // The leading space puts the first row just below the tab bar when the list stands at its
        // top, while later scrolling still carries rows up under the bar.
        _views[size_t(i)]->setLeadingSpace(NotificationTabBar::kHeight);
        _rows[size_t(i)] = std::make_unique<NotificationListRows>(
            _views[size_t(i)], tab == received ? NotificationListRows::Mode::received : NotificationListRows::Mode::moments,
            tab == myMoments, _dark);
        // The adapter stays owned by _rows; the view gets a bare pointer, which the destructor has
        // to take back.
        _views[size_t(i)]->setAdapter(_rows[size_t(i)].get());
        _views[size_t(i)]->viewport()->installEventFilter(this);
        // The condition passed along ties the pull to a list standing at its very top, so that a
        // downward drag further down remains ordinary scrolling.
        _pullGestures->watch(_views[size_t(i)]->viewport(), [view = _views[size_t(i)]] { return view->scrollValue() == 0; });
        _clickSubs[size_t(i)] =
            _views[size_t(i)]->onRowClicked([this, tab](int r, QPoint local) { _onRowClicked(tab, r, local); });
        _empties[size_t(i)] = _buildEmpty(tab);
        _empties[size_t(i)]->setParent(page);
        // The empty view lies where the list would be, so it needs the filter too or a sideways
        // swipe would not change tabs there.
        _empties[size_t(i)]->installEventFilter(this);
        _empties[size_t(i)]->setContentsMargins(0, NotificationTabBar::kHeight, 0, 0);
        stack->addWidget(_views[size_t(i)]);
        stack->addWidget(_empties[size_t(i)]);
        _tabs->addWidget(page);
    }
    _body->addWidget(_loading);
    _body->addWidget(_tabsHost);
    col->addWidget(bodyHost, 1);
    _pullIndicator = new ui::PullIndicator(
        _pull, QSize(48, 96), 60, [dark = _dark] { return MomentPalette::of(dark).accent; },
        [dark = _dark] { return MomentPalette::of(dark).card; }, bodyHost);

    _tabBar = new NotificationTabBar({}, _dark, this);
    // The binding is made for one key, but its callback ignores the text it is given and reads the
    // three labels afresh, so a single call brings the whole bar up to date.
    i18n::LiveTexts::of(this)->bind(_tabBar, QStringLiteral("moment_tab_my_moments"), [bar = _tabBar](const QString &) {
        const i18n::AppLocalizations l = i18n::currentTexts();
        bar->setLabels({l.get(u"moment_tab_my_moments"), l.get(u"moment_tab_my_likes"), l.get(u"moment_tab_received")});
    });
    _tabBar->installEventFilter(this);
    // The bar is a child of the page and not part of the body's layout, so it has to be placed
    // again when the body host moves or changes size.
    _bodyHost->installEventFilter(this); // the bar follows the views' top
    _tabBar->setBackdrop([this](QPainter &p, const QRect &area) { _paintUnderTabBar(p, area); });
    // The bar holds the current tab, and currentTab reads it from there; the stack of tab pages
    // follows through this callback.
    _tabBar->onCurrentChanged = [this](int index) {
        _tabs->setCurrentIndex(index);
        _tabBar->update();
    };
    connect(_back, &QAbstractButton::clicked, this, [this] { _close(); });
    connect(_clear, &QAbstractButton::clicked, this, [this] { (void)showClearConfirmDialog(); });
    // Shows the starting state before the first request is sent.
    _render();
    (void)loadData();
}

// The row adapters are members and are destroyed before QWidget deletes the child views. Detaching
// them first keeps a view from holding a pointer to a dead adapter in between.
MomentNotificationsPage::~MomentNotificationsPage() {
    for (ui::VirtualListView *v : _views)
        if (v) v->setAdapter(nullptr);
}

// Returns the widget without a parent; the constructor gives it one right after the call.
QWidget *MomentNotificationsPage::_buildEmpty(Tab tab) {
    const MomentPalette pal = MomentPalette::of(_dark);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("notificationsEmpty%1").arg(int(tab)));
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    auto *icon = new QLabel(w);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(LineIcons::pixmap(tab == received ? LineIcon::bell : LineIcon::article, 64, pal.faint));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    const QString key = tab == myMoments ? QStringLiteral("no_moments")
                        : tab == myLikes ? QStringLiteral("moment_no_likes")
                                         : QStringLiteral("moment_no_notifications");
    auto *label = new QLabel(w);
    i18n::LiveTexts::of(this)->bindTo(label, key, &QLabel::setText);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(pal.secondary.name()));
    col->addWidget(label, 0, Qt::AlignHCenter);
    // Stretch 1 above and 2 below puts the group above the middle: of 300 spare pixels, 100 go
    // above it and 200 below.
    col->addStretch(2);
    return w;
}

int MomentNotificationsPage::currentTab() const { return _tabBar->currentIndex(); }

void MomentNotificationsPage::setCurrentTab(Tab tab) { _tabBar->setCurrentIndex(int(tab)); }

// False during a load even when the list is empty, because the spinner stands in its place then.
bool MomentNotificationsPage::showsEmpty(Tab tab) const {
    return !_isLoading && _lists[size_t(tab)].isEmpty();
}

// Depends on the received list alone, whichever tab is open, since that is the list the button
// clears.
bool MomentNotificationsPage::showsClearButton() const { return !_lists[received].isEmpty(); }

// Brings the widgets in line with _isLoading and _lists. It does not fill the row adapters, so
// code that changes a list must also call setItems on its rows.
void MomentNotificationsPage::_render() {
    _tabBar->update();
    _clear->setVisible(showsClearButton());
    _body->setCurrentWidget(_isLoading ? _loading : _tabsHost);
    for (size_t i = 0; i < 3; ++i) {
        // Set during a load as well: the tabs are hidden behind the spinner then, and the right
        // view is ready when they come back.
        const bool empty = _lists[i].isEmpty();
        _views[i]->setVisible(!empty);
        _empties[i]->setVisible(empty);
    }
}

void MomentNotificationsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A page can be shown several times, for instance after being covered; the count is reset on
    // the first showing only.
    if (_clearedUnread) return;
    _clearedUnread = true;
    // After the first frame: the feed's pushed-notification count goes to 0.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The container is looked up when the queued call runs, not when it is posted, as it
            // may be gone by then. Qt drops the call if the page is destroyed first.
            if (AppContainer *c = AppContainer::current()) c->read(momentProvider)->clearUnreadCount();
        },
        Qt::QueuedConnection);
}

void MomentNotificationsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Centres the indicator across the body with its top at the tab bar's lower edge: one 48 wide
    // in a body of 480 goes to x = (480 - 48) / 2 = 216.
    if (_pullIndicator && _pullIndicator->parentWidget())
        _pullIndicator->move((_pullIndicator->parentWidget()->width() - _pullIndicator->width()) / 2,
                             NotificationTabBar::kHeight);
    if (_pullIndicator) _pullIndicator->raise();
    _placeTabBar();
}

// Lays the bar over the top strip of the body host, in page coordinates. It is raised because it
// overlaps its sibling and would otherwise be covered by it.
void MomentNotificationsPage::_placeTabBar() {
    _tabBar->setGeometry(0, _bodyHost->y(), width(), NotificationTabBar::kHeight);
    _tabBar->raise();
    _tabBar->update();
}

// Draws what would be visible through the tab bar: the page colour, then the rows of the current
// list that reach into `area`. Rows are painted through the adapter and not grabbed from the view,
// so this does not depend on what the view has already drawn.
void MomentNotificationsPage::_paintUnderTabBar(QPainter &p, const QRect &area) {
    p.fillRect(area, MomentPalette::of(_dark).page);
    if (_isLoading) return;
    const int tab = currentTab();
    ui::VirtualListView *view = _views[size_t(tab)];
    // A tab with an empty list has its view hidden, and the plain page colour is enough.
    if (!view->isVisible()) return;
    const ui::VirtualListAdapter *rows = _rows[size_t(tab)].get();
    // The viewport's top left corner in the bar's coordinates. With both at y 56 in the page the
    // origin is 0, and a row at y 20 in the viewport is painted at y 20 in the bar; a viewport 4
    // lower would shift it to 24.
    const QPoint origin = _tabBar->mapFrom(this, view->viewport()->mapTo(this, QPoint(0, 0)));
    const auto [first, last] = view->rowsAround(0);
    // The row count is tested as well, so a range from the view that reaches past the adapter's
    // last row asks for no missing row.
    for (int row = first; row <= last && row < rows->rowCount(); ++row) {
        const QRect at = view->rowRect(row).translated(origin);
        if (!at.intersects(area)) continue;
        // paintRow may change pen, font or clip; saving the painter keeps that from reaching the
        // next row.
        p.save();
        rows->paintRow(p, row, at, ui::RowPaintState{});
        p.restore();
    }
}

// On the desktop the page sits in a panel, which is closed through the container. Elsewhere it
// pops itself only while it is the top page, so a second click on the back button cannot pop the
// page underneath.
void MomentNotificationsPage::_close() {
    if (_isDesktop) {
        if (AppContainer *c = AppContainer::current()) desktop::closePanel(*c);
    } else if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) {
        nav->pop();
    }
}

// Loads the three tabs, with the requests run one after another. It serves the first load, the
// pull to refresh and the reloads after a change, and shows the spinner until the last answer is
// in.
QCoro::Task<void> MomentNotificationsPage::loadData() {
    QPointer<MomentNotificationsPage> self(this);
    // A copy of the shared pointer in the coroutine keeps the client alive through the waits, even
    // if the page and its own _client go away.
    std::shared_ptr<ApiClient> client = _client;
    _isLoading = true;
    _render();
    if (client) {
        try {
            auto mine = client->get(QStringLiteral("/moment/my/moments"));
            const ApiResponse<Json> a = co_await mine;
            if (!self) co_return;
            // An answer with another code leaves this tab's list as it was; the same goes for the
            // likes below.
            if (a.code == 0) self->_lists[myMoments] = notificationsPageList(a.data);
            auto liked = client->get(QStringLiteral("/moment/my/likes"));
            const ApiResponse<Json> b = co_await liked;
            if (!self) co_return;
            if (b.code == 0) self->_lists[myLikes] = notificationsPageList(b.data);
            auto comments = client->get(QStringLiteral("/moment/my/comments"), {{QStringLiteral("type"), QStringLiteral("all")}});
            const ApiResponse<Json> c = co_await comments;
            if (!self) co_return;
            // Here a refused answer counts as an empty part, so the received tab can still show
            // the likes when the comments are refused, and the other way round.
            const QList<Json> commentItems = c.code == 0 ? notificationsPageList(c.data) : QList<Json>{};
            auto likes = client->get(QStringLiteral("/moment/my/received-likes"));
            const ApiResponse<Json> d = co_await likes;
            if (!self) co_return;
            const QList<Json> likeItems = d.code == 0 ? notificationsPageList(d.data) : QList<Json>{};
            self->_lists[received] = NotificationItems::mergeReceived(commentItems, likeItems);
        } catch (const std::exception &e) {
            // Lists assigned before the exception stay and the others keep their former content:
            // if the likes request throws, the first tab is new while the second and third are as
            // before. The message does not touch the page, which may already be gone.
            LOG_LINE("Moment", QStringLiteral("加载失败: ") + QString::fromUtf8(e.what()));
        }
    }
    // Needed again after the catch, since a request can also fail once the page has been
    // destroyed.
    if (!self) co_return;
    self->_isLoading = false;
    // The adapters get their lists together at the end. Until then they hold the former rows, out
    // of sight behind the spinner.
    for (size_t i = 0; i < 3; ++i) self->_rows[i]->setItems(self->_lists[i]);
    self->_render();
}

void MomentNotificationsPage::_onRowClicked(Tab tab, int row, QPoint local) {
    const QList<Json> &list = _lists[size_t(tab)];
    if (row < 0 || row >= list.size()) return;
    // A copy, not a reference: the sheet or request started below may still be waiting when a
    // reload replaces the list.
    const Json item = list.at(row);
    if (tab == received) {
        (void)openReceivedItem(item);
    } else if (tab == myMoments && _rows[size_t(tab)]->hitsMore(row, local)) {
        (void)showMomentActions(item);
    } else {
        // Liked moments end up here, and own moments when the tap missed the row's more button.
        openMomentItem(item);
    }
}

void MomentNotificationsPage::openMomentItem(const Json &item) {
    // Optional so that the moment can be read inside the try and used after it.
    std::optional<Moment> moment;
    try {
        moment = Moment::fromJson(item);
    } catch (const std::exception &e) {
        // A malformed item opens nothing.
        LOG_LINE("Moment", QStringLiteral("打开动态失败: ") + QString::fromUtf8(e.what()));
        return;
    }
    SharedFuture<QVariant> closed = MomentNavigation::openDetail(this, *moment, false);
    // The detail page may be closed after this page is gone, so the callback tests the pointer
    // before it reloads.
    QPointer<MomentNotificationsPage> self(this);
    closed.then([self](const QVariant &) {
        if (self) (void)self->loadData();
    });
}

// A received item names its moment only by id, so the moment is fetched first and then opened with
// its comments. The item is taken by value because it has to outlast the caller's list.
QCoro::Task<void> MomentNotificationsPage::openReceivedItem(Json item) {
    QPointer<MomentNotificationsPage> self(this);
    std::shared_ptr<ApiClient> client = _client;
    // No segment comes back when the id cannot be encoded; the request is skipped then and the
    // lists are just reloaded.
    const std::optional<QString> segment = encodePathSegment(NotificationItems::text(item, "moment_id"));
    if (segment && client) {
        try {
            auto request = client->get(QStringLiteral("/moment/") + *segment + QStringLiteral("/detail"));
            const ApiResponse<Json> r = co_await request;
            if (!self) co_return;
            if (r.code == 0 && r.data && !r.data->is_null()) {
                const Moment moment = Moment::fromJson(*r.data);
                SharedFuture<QVariant> closed = MomentNavigation::openDetail(self, moment, true);
                (void)co_await closed;
                // The wait lasts as long as the detail page is open, so this page may well have
                // been destroyed meanwhile.
                if (!self) co_return;
            }
        } catch (const std::exception &e) {
            LOG_LINE("Moment", QStringLiteral("打开动态失败: ") + QString::fromUtf8(e.what()));
        }
    }
    // Reached after a closed detail page and also after a failed or refused fetch, so a list that
    // names a vanished moment is brought up to date.
    if (self) (void)self->loadData();
}

QCoro::Task<void> MomentNotificationsPage::showMomentActions(Json item) {
    QPointer<MomentNotificationsPage> self(this);
    // Id and visibility are read before the sheet opens, so the choice applies to the state the
    // sheet offered.
    const QString id = NotificationItems::momentId(item);
    const bool isPrivate = NotificationItems::isPrivate(item);
    SharedFuture<QVariant> chosen = NotificationSheets::showMomentActions(this, isPrivate, _dark);
    const QVariant choice = co_await chosen;
    if (!self) co_return;
    // A dismissed sheet gives a value that matches neither word, and nothing happens.
    if (choice.toString() == QLatin1String("visibility")) (void)self->toggleMomentVisibility(id, isPrivate);
    else if (choice.toString() == QLatin1String("delete")) (void)self->confirmDeleteMoment(id);
}

QCoro::Task<void> MomentNotificationsPage::confirmDeleteMoment(QString momentId) {
    QPointer<MomentNotificationsPage> self(this);
    SharedFuture<QVariant> answer = NotificationSheets::showDeleteConfirm(this);
    const QVariant confirmed = co_await answer;
    // An invalid QVariant converts to false, so closing the dialog without an answer counts as a
    // no.
    if (!self || !confirmed.toBool()) co_return;
    (void)self->deleteMoment(momentId);
}

// Switches a moment between private and public. `isPrivate` is the state before the switch, so
// both the value sent and the message shown are for the opposite state.
QCoro::Task<void> MomentNotificationsPage::toggleMomentVisibility(QString momentId, bool isPrivate) {
    QPointer<MomentNotificationsPage> self(this);
    std::shared_ptr<ApiClient> client = _client;
    const std::optional<QString> segment = encodePathSegment(momentId);
    if (!segment || !client) co_return;
    Json body = Json::object();
    // A private moment sends 1 and is then reported as made public; one that is not private sends
    // 4 and is reported as made private.
    body["visibility"] = isPrivate ? 1 : 4;
    QString failure;
    // Success is kept apart from the text, because a refused request may come with an empty
    // message.
    bool done = false;
    try {
        auto request = client->put(QStringLiteral("/moment/") + *segment, body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) done = true;
        else failure = r.message;
    } catch (const std::exception &e) {
        failure = i18n::currentTexts().get(u"moment_operation_failed_reason").arg(QString::fromUtf8(e.what()));
    }
    // The catch path arrives here without a test of its own, and the message bar below needs a
    // living page.
    if (!self) co_return;
    if (!done) {
        ui::MessageBar::show(self, failure);
        co_return;
    }
    ui::MessageBar::show(self, i18n::currentTexts().get(isPrivate ? u"moment_made_public" : u"moment_made_private"));
    (void)self->loadData();
}

// Runs after the user has confirmed. A refusal shows the server's message, an exception a
// translated text with the reason filled in; in both cases the lists stay untouched.
QCoro::Task<void> MomentNotificationsPage::deleteMoment(QString momentId) {
    QPointer<MomentNotificationsPage> self(this);
    std::shared_ptr<ApiClient> client = _client;
    const std::optional<QString> segment = encodePathSegment(momentId);
    if (!segment || !client) co_return;
    QString failure;
    bool done = false;
    try {
        auto request = client->del(QStringLiteral("/moment/") + *segment);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) done = true;
        else failure = r.message;
    } catch (const std::exception &e) {
        failure = i18n::currentTexts().get(u"moment_delete_failed_reason").arg(QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    if (!done) {
        ui::MessageBar::show(self, failure);
        co_return;
    }
    ui::MessageBar::show(self, i18n::currentTexts().get(u"moment_deleted_ok"));
    (void)self->loadData();
    // The feed keeps its own moments in the provider, which loadData does not touch, so it is
    // refreshed separately to drop the deleted one.
    if (AppContainer *c = AppContainer::current()) (void)c->read(momentProvider)->refresh();
}

QCoro::Task<void> MomentNotificationsPage::showClearConfirmDialog() {
    QPointer<MomentNotificationsPage> self(this);
    SharedFuture<QVariant> answer = NotificationSheets::showClearConfirm(this, _dark);
    const QVariant confirmed = co_await answer;
    if (!self || !confirmed.toBool()) co_return;
    self->clearAllNotifications();
}

// Empties the list and its adapter together: _render and the clear button go by _lists, while the
// view draws from _rows.
void MomentNotificationsPage::clearAllNotifications() {
    _lists[received].clear();
    _rows[received]->setItems({});
    HapticFeedback::medium();
    _render();
}

// Feeds the mouse events of a list or empty view to the swipe tracker and changes the tab on
// release. The result tells the filter whether to swallow the event, which happens only for the
// release that ends a swipe.
bool MomentNotificationsPage::_followSwipe(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // One time for the whole event; the tracker gets it with global positions, which stay
    // comparable if the widget under the pointer moves.
    const qint64 now = scheduler().nowMs();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) _swipe.press(mouse->globalPosition(), now);
        // Presses and moves are passed on, so scrolling and the pull to refresh still see them.
        return false;
    case QEvent::MouseMove: _swipe.move(mouse->globalPosition(), now); return false;
    case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton) return false;
        const int step = _swipe.release(mouse->globalPosition(), now, _tabsHost->width());
        // Clamping stops at the outer tabs: a step of 1 from the received tab comes back to that
        // tab, and nothing is switched.
        const int target = std::clamp(currentTab() + step, int(myMoments), int(received));
        if (target != currentTab()) setCurrentTab(Tab(target));
        return _swipe.isSwiping(); // a swipe is no tap on a row
    }
    default: return false;
    }
}

// The pull to refresh has its own filter; the page follows sideways swipes
// over a tab's list or empty view.
bool MomentNotificationsPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _bodyHost && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        _placeTabBar();
        return false;
    }
    // The wheel over the tab bar scrolls the list under it.
    if (watched == _tabBar && event->type() == QEvent::Wheel) {
        ui::VirtualListView *view = _views[size_t(currentTab())];
        // Sent straight to the viewport, so the list scrolls as if the pointer were over its rows.
        if (!_isLoading && view->isVisible()) QCoreApplication::sendEvent(view->viewport(), event);
        // Swallowed even when there is no list to scroll, so the wheel does not travel on to the
        // widgets behind the bar.
        return true;
    }
    // Filters are installed inside the constructor's loop, so an event can arrive before the three
    // views exist; hence the null test.
    const bool onView = std::any_of(_views.begin(), _views.end(),
                                    [watched](ui::VirtualListView *v) { return v && watched == v->viewport(); });
    // A row repainted under the tab bar shows through it.
    if (onView && event->type() == QEvent::Paint &&
        _tabBar && static_cast<QPaintEvent *>(event)->rect().top() < NotificationTabBar::kHeight)
        _tabBar->update();
    const bool onEmpty = std::find(_empties.begin(), _empties.end(), watched) != _empties.end();
    if (!onView && !onEmpty) return QWidget::eventFilter(watched, event);
    // The swipe tracker goes first, and the base class sees what it did not swallow.
    return _followSwipe(event) || QWidget::eventFilter(watched, event);
}

} // namespace lirune
