#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "features/chat/widgets/chat_list/swipe_action.h"

#include <QHash>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class ChatListNotifier;
class ChatListRows;
class ChatListEmptyView;
class ChatEditBar;
class ChatEditMode;
class ChatEditRows;
class ChatPreviewDialog;
class ChatRowSwipe;
class ChatPageBar;
class ChatSearchField;
struct ChatItem;
namespace platform {
enum class LifecycleState;
}
namespace ui {
class VirtualListView;
}

// The chats tab: the signed-in user's conversations, pinned ones first, as a
// painted list under a bar and a search field. Created while the user is
// signed in, it starts loading the chat list at once, the contact list
// 1200 ms later, and 2500 ms after its first frame syncs the official
// contacts and reloads both lists; it refreshes both when the application
// comes back to the foreground and asks for more chats near the list's end.
//
// On the desktop (`isDesktop`) a chosen row opens in the content pane and a
// right click offers read, pin, mute and delete. Elsewhere rows are swiped
// for their actions, a long press previews the chat, and an edit mode picks
// several chats to mark read or remove.
class ChatPage : public QWidget {
public:
    static constexpr qint64 kContactsDelayMs = 1200;
    static constexpr qint64 kOfficialSyncDelayMs = 2500;
    static constexpr int kLoadMoreDistance = 400;
    static constexpr int kDeletedToastMs = 2000;
    // The bar and the search field under it, over the list's top.
    static constexpr int kSearchInset = 12;
    static constexpr int kHeaderHeight = 56 + 36 + 8;

    ChatPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~ChatPage() override;

    bool isDesktop() const { return _isDesktop; }
    ui::VirtualListView *list() const { return _view; }
    ChatListRows *rows() const { return _rows.get(); }
    ChatPageBar *bar() const { return _bar; }
    ChatSearchField *searchField() const { return _search; }
    ChatListEmptyView *emptyView() const { return _empty; }
    int rowCount() const;

    void openChat(const ChatItem &chat);
    void handleSwipeAction(const ChatItem &chat, SwipeAction action);
    // The "+" button and the compose button.
    void showCreateOptions();
    void startNewChat();
    void openSearch();

    // ---- mobile layout
    static constexpr qint64 kLongPressMs = 500;
    static constexpr int kSwipeSlop = 8;
    // The swipe of a row (none while the row was never swiped).
    ChatRowSwipe *swipeOf(const QString &chatId) const;
    ChatPreviewDialog *showChatPreview(const ChatItem &chat);
    // Edit mode: the pill, select-all, a row's check, and the bar's buttons.
    bool isEditing() const;
    void toggleEditMode();
    void selectAll();
    void toggleChosen(const QString &chatId);
    const QStringList &selectedChatIds() const { return _selectedChatIds; }
    void markSelectedAsRead();
    void deleteSelected();
    ChatEditRows *editRows() const { return _editRows.get(); }
    ChatEditBar *editBar() const { return _editBar; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterFirstFrame();
    void applyOfficial();
    void refreshOnResume();
    void onListState();
    // The rows (and the edit rows) follow the list's state; one changed row
    // alone moves or repaints that row.
    void applyRows();
    void maybeLoadMore();
    void showRowMenu(int row, const QPoint &globalPos);
    bool isSignedIn() const;
    void refreshBar();
    void onEditModeChanged();
    void performDelete(const QStringList &ids);
    ChatRowSwipe *ensureSwipe(const QString &chatId);
    bool mobilePointer(QEvent *event);
    void placeHeader();
    bool headerOnTop() const;
    void paintUnderBar(QPainter &p, const QRect &area); // in the bar's (the page's) coordinates

    AppContainer &_container;
    const bool _isDesktop;
    std::shared_ptr<ChatListNotifier> _chats;
    ChatPageBar *_bar = nullptr;
    ChatSearchField *_search = nullptr;
    ChatListEmptyView *_empty = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<ChatListRows> _rows;
    bool _started = false;
    TimerHandle _firstFrame;
    TimerHandle _contactsStep;
    TimerHandle _officialStep;
    Listeners<>::Subscription _settingsChanged;
    Listeners<>::Subscription _selection;
    Listeners<platform::LifecycleState>::Subscription _lifecycle;
    Listeners<int, QPoint>::Subscription _clicks;
    Listeners<int, QPoint>::Subscription _menus;
    Listeners<>::Subscription _scrolled;
    Listeners<>::Subscription _laidOut;
    QMetaObject::Connection _stateConnection;
    qint64 _rowsVersion = -1; // of the list's state the rows show
    bool _dragging = false;
    // mobile layout
    std::shared_ptr<ChatEditMode> _editMode;
    QMetaObject::Connection _editConnection;
    std::unique_ptr<ChatEditRows> _editRows;
    ChatEditBar *_editBar = nullptr;
    QStringList _selectedChatIds;
    QHash<QString, std::shared_ptr<ChatRowSwipe>> _swipes;
    QString _pressChat;
    QPointF _pressPos, _lastPos;
    bool _pressed = false, _swiping = false, _moved = false, _longPressed = false;
    TimerHandle _longPress;
};

} // namespace lirune
