#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

namespace lirune {

class AppContainer;
class AuthService;
class ChatListNotifier;
class ContentPane;
class NavRail;
class SidebarDivider;
struct ChatListState;
namespace i18n {
class LanguageNotifier;
}

// The signed-in user's one screen: four columns from left to right, the
// navigation rail (68 px), the sidebar with the list of the selected tab
// (260..450 px, 320 at first, stored under "sidebar_width"), a 1 px divider
// dragged to resize the sidebar, and the content pane (the open chat, the
// right-hand panel, both, or the empty state).
//
// What the content pane shows comes from the desktop selection providers; the
// home reads them and writes them from its own actions (rail clicks and the
// hot keys, whose callbacks it installs while it lives). It also reads the
// chat list (for the unread badge, and so that pushes, sounds and system
// notifications of new messages run from the moment it is shown) and the
// WebSocket service (so that it connects).
class HomeDesktopPage final : public QWidget {
public:
    static constexpr double kMinSidebarWidth = 260;
    static constexpr double kMaxSidebarWidth = 450;
    static constexpr double kInitialSidebarWidth = 320;
    static constexpr qint64 kWidthSaveDelayMs = 500;
    static constexpr int kSidebarTopGap = 28;

    explicit HomeDesktopPage(AppContainer &container, QWidget *parent = nullptr);
    ~HomeDesktopPage() override;

    double sidebarWidth() const { return _sidebarWidth; }
    NavRail *rail() const { return _rail; }
    QWidget *sidebarColumn() const { return _sidebar; }
    QWidget *sidebarPage() const;
    SidebarDivider *divider() const { return _divider; }
    ContentPane *content() const { return _content; }

    // The home's actions, also run by the hot keys.
    void handleNewChat();      // Ctrl+N: the contacts tab, then the user search panel
    void handleSearch();       // Ctrl+K: the search panel
    void switchNavIndex(int tab);
    void navigateToNextChat(); // Ctrl+Down
    void navigateToPrevChat(); // Ctrl+Up
    void closeCurrentChat();   // Ctrl+W

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void updateRail();
    void layoutColumns();
    void dragDivider(double dx);
    void saveSidebarWidthDebounced();
    QCoro::Task<void> loadSidebarWidth();
    void setupHotkeyCallbacks();
    void cleanupHotkeyCallbacks();

    AppContainer &_container;
    std::shared_ptr<ChatListNotifier> _chats;
    std::shared_ptr<AuthService> _auth;
    std::shared_ptr<i18n::LanguageNotifier> _language;
    double _sidebarWidth = kInitialSidebarWidth;
    TimerHandle _pendingWidthSave;
    bool _rebuildPending = false;
    int _sidebarKind = -1;

    NavRail *_rail = nullptr;
    QWidget *_sidebar = nullptr;
    SidebarDivider *_divider = nullptr;
    ContentPane *_content = nullptr;
    std::vector<Listeners<>::Subscription> _selection;
};

} // namespace lirune
