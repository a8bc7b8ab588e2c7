/*
 * Lays out the rail, sidebar, divider and content pane, and keeps them in step with the selection
 * providers. User actions change the selection through the desktop helpers; listeners then
 * schedule one rebuild, which reads the providers afresh and hands the result to the columns.
 * Changes in the chat list or the signed-in user take a shorter path that refreshes only the rail.
 * The sidebar width lives apart from this: it is loaded asynchronously, changed by dragging and
 * saved after a delay or on destruction.
 */
#include "features/home/pages/home_desktop_page.h"

#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/desktop/hotkey_service.h"
#include "core/services/desktop/window_service.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/home/providers/chat_neighbours.h"
#include "features/home/widgets/content_pane.h"
#include "features/home/widgets/home_palette.h"
#include "features/home/widgets/nav_rail.h"
#include "features/home/widgets/sidebar_divider.h"
#include "shared/desktop/desktop_pages.h"
#include "shared/desktop/desktop_selection.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace lirune {
namespace {

// The sidebar: its own background, 28 px free at the top, the tab's list below.
class HomeSidebarColumn final : public QWidget {
public:
    explicit HomeSidebarColumn(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("sidebar")); }

    QWidget *page() const { return _page; }
    // Takes ownership of the page and deletes the previous one, so the page already held must not
    // be passed again. Null just empties the column.
    void setPage(QWidget *page) {
        delete _page;
        _page = page;
        if (!_page) return;
        _page->setParent(this);
        placePage();
        // setParent() hides a widget, so it has to be shown again.
        _page->show();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placePage(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), HomePalette::of(theme::AppTheme::isDark()).sidebar);
    }

private:
    void placePage() {
        if (_page) _page->setGeometry(0, HomeDesktopPage::kSidebarTopGap, width(),
                                      std::max(0, height() - HomeDesktopPage::kSidebarTopGap));
    }
    // Becomes null if the page is destroyed elsewhere, which keeps placePage() and the delete in
    // setPage() off a dangling pointer.
    QPointer<QWidget> _page;
};

// The list a tab shows in the sidebar: chats for any index but 1..3.
int sidebarKindOf(int tab) { return tab >= kTabContacts && tab <= kTabMe ? tab : kTabChats; }

} // namespace

HomeDesktopPage::HomeDesktopPage(AppContainer &container, QWidget *parent) : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("homeDesktopPage"));
    _language = container.read(i18n::languageProvider);
    _auth = container.read(authServiceProvider);
    _chats = container.read(chatListProvider);
    // The WebSocket service exists (and connects) while the home is shown.
    (void)container.read(webSocketServiceProvider);

    _rail = new NavRail(this);
    _rail->onTabClicked = [this](int tab) { switchNavIndex(tab); };
    _sidebar = new HomeSidebarColumn(this);
    _content = new ContentPane(container, this);
    _divider = new SidebarDivider(this);
    _divider->onDragUpdate = [this](double dx) { dragDivider(dx); };
    _divider->onDragEnd = [this] { saveSidebarWidthDebounced(); };

    auto onSelection = [this] { scheduleRebuild(); };
    // The subscription handles are kept in _selection; the Qt connections below end by themselves
    // because this page is their context object.
    _selection.push_back(container.read(desktopNavIndexProvider)->onChanged(onSelection));
    _selection.push_back(container.read(selectedChatIdProvider)->onChanged(onSelection));
    _selection.push_back(container.read(selectedChatInfoProvider)->onChanged(onSelection));
    _selection.push_back(container.read(desktopProfileProvider)->onChanged(onSelection));
    QObject::connect(_language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { scheduleRebuild(); });
    QObject::connect(_chats.get(), &ChatListNotifier::stateChanged, this, [this] { updateRail(); });
    QObject::connect(_auth.get(), &AuthService::stateChanged, this, [this] { updateRail(); });

    // Called directly and not scheduled, so the columns have their content when the constructor
    // returns. The width is still 320 unless the load finishes at once.
    rebuild();
    loadSidebarWidth();
    setupHotkeyCallbacks();
}

HomeDesktopPage::~HomeDesktopPage() {
    // A width still waiting to be saved is written now, not lost.
    if (_pendingWidthSave.isActive()) {
        _pendingWidthSave.cancel();
        (void)WindowService::instance().saveSidebarWidth(_sidebarWidth);
    }
    // The callbacks capture this page's raw pointer, so they must be gone before it is.
    cleanupHotkeyCallbacks();
}

// The cast holds because _sidebar is only ever created as a HomeSidebarColumn, a type local to
// this source file.
QWidget *HomeDesktopPage::sidebarPage() const { return static_cast<HomeSidebarColumn *>(_sidebar)->page(); }

void HomeDesktopPage::scheduleRebuild() {
    // Writers often change several providers in a row (and may be views that
    // the rebuild replaces): one rebuild after the current task.
    if (_rebuildPending) return;
    _rebuildPending = true;
    QPointer<HomeDesktopPage> self(this);
    scheduler().post([self] {
        // The page may be gone by the time the task runs, and a cleared flag means that a rebuild
        // has already happened.
        if (self && self->_rebuildPending) self->rebuild();
    });
}

void HomeDesktopPage::rebuild() {
    // Cleared first, so that a change arriving during the rebuild can schedule another one.
    _rebuildPending = false;
    const int tab = _container.read(desktopNavIndexProvider)->value();
    const i18n::AppLanguage language = _language->state();

    const int kind = sidebarKindOf(tab);
    // The list is replaced only when its kind changes; opening another chat or switching the
    // language keeps the existing widget. The initial -1 matches no kind, so the first rebuild
    // always creates a list.
    if (kind != _sidebarKind) {
        _sidebarKind = kind;
        static_cast<HomeSidebarColumn *>(_sidebar)->setPage(desktop_pages::sidebar(_container, kind));
    }

    // The pane receives the whole selection in one state, never a mix of old and new values from
    // separate setters.
    ContentPane::State state;
    state.panel = _container.read(desktopProfileProvider)->value();
    state.chatId = _container.read(selectedChatIdProvider)->value();
    state.chatInfo = _container.read(selectedChatInfoProvider)->value();
    state.tab = tab;
    state.language = language;
    _content->apply(state);

    _rail->setLanguage(language);
    updateRail();
    layoutColumns();
}

// Runs on its own for chat list and user changes, leaving the sidebar and content untouched.
void HomeDesktopPage::updateRail() {
    _rail->setSelected(_container.read(desktopNavIndexProvider)->value());
    _rail->setUnreadCount(_chats->unreadTotal());
    _rail->setUser(_auth->state().user);
}

void HomeDesktopPage::layoutColumns() {
    const int h = height();
    // Only the geometry is rounded; the stored width keeps its fraction, so small drag steps add
    // up. With a 68 px rail and a 320 px sidebar the line is at 388 and the content starts at 389,
    // which leaves 611 px of a 1000 px window.
    const int sidebar = int(std::lround(_sidebarWidth));
    _rail->setGeometry(0, 0, NavRail::kWidth, h);
    _sidebar->setGeometry(NavRail::kWidth, 0, sidebar, h);
    const int lineX = NavRail::kWidth + sidebar;
    _content->setGeometry(lineX + 1, 0, std::max(0, width() - lineX - 1), h);
    _divider->placeLine(lineX, h);
    // Keeps the divider above its siblings wherever they overlap.
    _divider->raise();
}

void HomeDesktopPage::resizeEvent(QResizeEvent *) { layoutColumns(); }

void HomeDesktopPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), HomePalette::of(theme::AppTheme::isDark()).page);
}

void HomeDesktopPage::dragDivider(double dx) {
    // Each step is added to the already limited width: 440 plus 25 stops at 450, and a following
    // -5 gives 445 at once, without first working off the overshoot.
    _sidebarWidth = std::clamp(_sidebarWidth + dx, kMinSidebarWidth, kMaxSidebarWidth);
    layoutColumns();
}

void HomeDesktopPage::saveSidebarWidthDebounced() {
    // Only the end of a drag (re)starts the delay.
    QPointer<HomeDesktopPage> self(this);
    _pendingWidthSave = scheduler().singleShot(kWidthSaveDelayMs, [self] {
        // The width is read when the timer fires, so the value saved is the one current at that
        // moment, not the one at the end of the drag.
        if (self) (void)WindowService::instance().saveSidebarWidth(self->_sidebarWidth);
    });
}

QCoro::Task<void> HomeDesktopPage::loadSidebarWidth() {
    QPointer<HomeDesktopPage> self(this);
    const double stored = co_await WindowService::instance().getSidebarWidth();
    // The page can be destroyed while the coroutine waits, so no member may be touched before this
    // check.
    if (!self) co_return;
    // A stale or damaged stored width never hides the content pane.
    _sidebarWidth = std::clamp(stored, kMinSidebarWidth, kMaxSidebarWidth);
    layoutColumns();
}

// Nothing is redrawn here; the page follows when the selection providers report a change.
void HomeDesktopPage::switchNavIndex(int tab) { desktop::switchTab(_container, tab); }

void HomeDesktopPage::handleNewChat() {
    // The tab and panel changes happen within one task, so scheduleRebuild() merges them into a
    // single rebuild.
    switchNavIndex(kTabContacts);
    desktop::openPanel(_container, DesktopProfileInfo{DesktopPanelType::searchUsers, QStringLiteral("search_users")});
}

void HomeDesktopPage::handleSearch() {
    desktop::openPanel(_container, DesktopProfileInfo{DesktopPanelType::search, QStringLiteral("search")});
}

void HomeDesktopPage::navigateToNextChat() { desktop::selectNextChat(_container); }
void HomeDesktopPage::navigateToPrevChat() { desktop::selectPreviousChat(_container); }
void HomeDesktopPage::closeCurrentChat() { desktop::closeChat(_container); }

void HomeDesktopPage::setupHotkeyCallbacks() {
    HotkeyService &keys = HotkeyService::instance();
    // The last argument names this page as the owner, which lets cleanupHotkeyCallbacks() remove
    // its callbacks and no others.
    keys.setCallback(&HotkeyService::onNewChat, [this] { handleNewChat(); }, this);
    keys.setCallback(&HotkeyService::onSearch, [this] { handleSearch(); }, this);
    keys.setCallback(&HotkeyService::onSettings, [this] { switchNavIndex(kTabMe); }, this);
    keys.setCallback(&HotkeyService::onNextChat, [this] { navigateToNextChat(); }, this);
    keys.setCallback(&HotkeyService::onPrevChat, [this] { navigateToPrevChat(); }, this);
    keys.setCallback(&HotkeyService::onCloseChat, [this] { closeCurrentChat(); }, this);
}

void HomeDesktopPage::cleanupHotkeyCallbacks() {
    // Hot keys pressed while no home is shown only log; a home that replaced
    // this one keeps its own callbacks.
    HotkeyService::instance().clearCallbacksOf(this);
}

} // namespace lirune
