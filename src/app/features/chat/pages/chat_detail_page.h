#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/platform/app_lifecycle.h"
#include "core/services/api/models/chat_type.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/mute_status_provider.h"
#include "features/chat/providers/album_media_record.h"
#include "features/chat/providers/quoted_reply.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

namespace lirune {

class ChatAttachments;
class ChatBackgroundWidget;
class ChatComposer;
class ChatInputStateBar;
class ChatListNotifier;
class ChatScrollWatcher;
class ChatSelectionBar;
class ChatTopBar;
class ChatTyping;
class ChatVoiceRecording;
class VoiceRecordOverlay;
class MessageContextMenu;
class PinnedMessageBar;
class PinnedMessagesNotifier;
class EmptyChatView;
class MessageListNotifier;
class MessageListSkeleton;
class MessageListView;
class ScrollToBottomButton;
struct MessageItem;
class MessageItems;
enum class CallType;

// The conversation screen: one open chat with its top bar, the pinned-message
// bar, the message list over the chat background and the bottom area for
// writing. The router shows it as a full page with a back button; the desktop
// home embeds it in its content pane for the selected chat (no back button).
//
// It reads the chat's message list, details and pinned messages, the chat
// list, the settings and the theme from the running provider container, and
// changes them only through their notifiers.
class ChatDetailPage final : public QWidget {
public:
    static constexpr qint64 kStartActionDelayMs = 500;
    static constexpr qint64 kHighlightClearMs = 1300;
    static constexpr qint64 kSnackMs = 1000;
    static constexpr int kJumpButtonRight = 16;
    static constexpr int kJumpButtonBottom = 100;
    static constexpr qint64 kFarJumpPx = 1500;

    ChatDetailPage(QString chatId, QString name, std::optional<QString> avatar, ChatType type,
                   std::optional<QString> action, bool isEmbedded, QWidget *parent = nullptr);
    ~ChatDetailPage() override;

    const QString &chatId() const { return _chatId; }
    ChatType chatType() const { return _type; }
    bool isEmbedded() const { return _isEmbedded; }

    // ---- steps other parts of the screen call
    // The exit step; runs at most once per page.
    void _cleanupOnExit();
    // The exit step, then the nearest navigator pops this page.
    void _handleBackButton();
    // Loads older pages until the message is there, then scrolls to it and
    // flashes it; "原消息已不可用" when it cannot be reached.
    QCoro::Task<void> _jumpToMessageById(QString messageId);
    // Scrolls to a quoted message among the loaded ones and flashes it;
    // "原消息不在当前视图中" when it is not loaded (nothing is loaded then).
    void _scrollToReply(const QuotedReply &quote);
    void _highlightMessage(const QString &messageId);
    // Inserts "@name " into the composer at its cursor and focuses it.
    void _mentionUser(const QString &name);

    // ---- the message menu and the actions it offers (chat_message_actions.cpp)
    // Works out the actions that apply to the message and opens the menu at
    // the pointer (global coordinates); returns at once.
    void _showMessageOptions(const MessageItem &message, QPoint globalPos);
    void _handleReply(const MessageItem &message);
    void _handleCopy(const MessageItem &message);
    QCoro::Task<void> _handleReaction(MessageItem message, QString emoji);
    QCoro::Task<void> _handleRecall(MessageItem message);
    QCoro::Task<void> _handleTogglePin(MessageItem message, bool pinned);
    void _handleEdit(const MessageItem &message);
    void _enterSelectionMode(const MessageItem &message);
    // The local delete: the particle burst in the middle of the window and
    // the row gone at once.
    void _playDeleteAnimation(const MessageItem &message);

    // ---- the file behind a message (chat_file_actions.cpp)
    // Opens a file message with the desktop's application, downloading it
    // into the media cache folder the first time.
    QCoro::Task<void> _handleOpenFile(MessageItem message);
    // Shows the message's file in the file manager, downloading it likewise.
    QCoro::Task<void> _handleShowInFolder(MessageItem message);
    // Saves a copy where the user chooses in the save dialog.
    QCoro::Task<void> _handleSaveAs(MessageItem message);

    // ---- forwarding and multi-select (chat_selection_actions.cpp)
    QCoro::Task<void> _showForwardDialog(MessageItem message);
    QCoro::Task<void> _forwardMessageTo(MessageItem message, QString targetChatId, QString targetName);
    void _toggleMessageSelection(const QString &messageId);
    void _exitSelectionMode();
    QCoro::Task<void> _deleteSelectedMessages();
    void _forwardSelectedMessages();
    QCoro::Task<void> _showForwardDialogForMultiple(QList<MessageItem> messages);
    // The confirmation that slides down from the top of the window.
    void _showTopToast(const QString &text);
    void _deleteMessageLocally(const QString &messageId);

    // ---- inspection (tests)
    MessageListView *messageList() const { return _list; }
    ChatTopBar *topBar() const { return _topBar; }
    ChatBackgroundWidget *backgroundView() const { return _background; }
    ChatComposer *composer() const { return _composer; }
    ChatInputStateBar *inputStateBar() const { return _stateBar; }
    MessageListSkeleton *skeleton() const { return _skeleton; }
    EmptyChatView *emptyView() const { return _empty; }
    ScrollToBottomButton *scrollToBottomButton() const { return _jumpButton; }
    QWidget *dropOverlay() const { return _dropOverlay; }
    QWidget *pinnedBarSlot() const { return _pinnedBarSlot; }
    ChatTyping *typing() const { return _typing.get(); }
    ChatAttachments *attachments() const { return _attachments.get(); }
    ChatVoiceRecording *voice() const { return _voice.get(); }
    bool initialLoadDone() const { return _initialLoadDone; }
    // Once the first page of messages is in, bring this message into view
    // and flash it (loading older pages as needed), as a tap on a pinned
    // message does. Set before the page is shown.
    void jumpToOnLoad(const QString &messageId) { _jumpOnLoad = messageId; }
    // Brings a message into view and flashes it now (loading older pages as
    // needed), or once the first page is in when it is still loading. The
    // page, its list and its composer stay as they are.
    void jumpToMessage(const QString &messageId);
    bool didCleanup() const { return _didCleanup; }
    const std::optional<std::pair<QString, int>> &highlight() const { return _highlight; }
    int bottomAreaHeight() const { return _bottomAreaHeight; }
    MessageContextMenu *messageMenu() const;
    ChatSelectionBar *selectionBar() const;
    bool isSelectionMode() const { return _isSelectionMode; }
    const QList<QString> &selectedMessageIds() const { return _selectedMessageIds; }
    // Layers this page put on the window's overlay (bursts, toasts) still there.
    int overlayEntryCount() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void _buildFrame();
    void _firstFrameStep();
    void _setupTypingListener();
    void _onResumed();
    void _watchRoutePop();
    void _applyTheme();
    void _layoutListArea();
    // The part of the message list that the composer's bar and the jump
    // button hide now (list coordinates).
    QRegion _listCover() const;
    void _layoutOverlays();

    // state → views
    void _onMessagesChanged();
    std::shared_ptr<const MessageItems> _publishedMessages() const;
    void _updateListArea();
    void _updateTopBar();
    void _onBottomAreaResized();
    // The pinned strip, and whether the user may unpin every pin.
    void _buildPinnedBar();
    bool _canManagePins() const;

    // the list's rows
    void _onInputChanged(int textLength);
    void _stopTyping();
    void _buildComposer();
    void _updateInputArea();
    QCoro::Task<void> _joinChat();
    void _flushDeskMedia(QList<AlbumMediaRecord> media, std::optional<QString> caption);
    void _scrollToBottom();
    void _keepInputFocusOnDesktop();
    void _dismissKeyboardAndEmoji();
    void _handleReEdit(const MessageItem &message);
    void _showChatInfo();
    QCoro::Task<void> _startCall(CallType type);
    void _handleDroppedFiles(const QList<QString> &paths);

    // jump
    QCoro::Task<void> _ensureVisibleAndHighlight(QString messageId);

    AppContainer *container() const;
    MessageListNotifier *messages() const;
    ChatListNotifier *chatList() const;
    void showSnack(const QString &text);
    // A message bar on the error colour for `durationMs`.
    void showErrorBar(const QString &text, int durationMs);
    // The list, the selection bar and the bottom area after a selection change.
    void _updateSelection();

    // ---- the page's fields
    QString _chatId;
    QString _name;
    std::optional<QString> _avatar;
    ChatType _type;
    std::optional<QString> _action;
    bool _isEmbedded = false;

    // ---- its state
    bool _dark = false;
    bool _started = false;
    bool _initialLoadDone = false;
    std::optional<QString> _jumpOnLoad;
    bool _didCleanup = false;
    bool _isDragging = false;
    bool _isSelectionMode = false;
    QList<QString> _selectedMessageIds; // in the order they were selected
    int _bottomAreaHeight = 0;
    std::optional<std::pair<QString, int>> _highlight;
    int _highlightSeq = 0;
    bool _joining = false;
    std::unique_ptr<ChatTyping> _typing;
    std::unique_ptr<ChatAttachments> _attachments;
    std::unique_ptr<ChatVoiceRecording> _voice;
    std::unique_ptr<ChatScrollWatcher> _scrollWatcher;
    QSet<QString> _officialUsers;
    QSet<QString> _officialChats;
    TimerHandle _startActionTimer;
    TimerHandle _highlightTimer;

    // ---- what it reads
    AppContainer *_container = nullptr;
    FamilyRef<MessageListNotifier> _messages;
    FamilyRef<ChatDetailValue> _detail;
    std::shared_ptr<ChatListNotifier> _chatList;
    std::vector<QMetaObject::Connection> _connections;
    Listeners<>::Subscription _detailSubscription;
    FamilyRef<MuteStatusValue> _mute;
    Listeners<>::Subscription _muteSubscription;
    Listeners<>::Subscription _navigatorSubscription;
    Listeners<platform::LifecycleState>::Subscription _lifecycleSubscription;
    Listeners<int>::Subscription _typingSubscription;
    Listeners<bool>::Subscription _jumpButtonSubscription;
    FamilyRef<PinnedMessagesNotifier> _pinned;
    QPointer<QWidget> _menu; // the message menu while it is open
    PinnedMessageBar *_pinnedBar = nullptr;
    QList<QPointer<QWidget>> _overlayEntries;

    // ---- views
    ChatBackgroundWidget *_background = nullptr;
    ChatTopBar *_topBar = nullptr;
    QWidget *_pinnedBarSlot = nullptr;
    QWidget *_listArea = nullptr;
    MessageListView *_list = nullptr;
    MessageListSkeleton *_skeleton = nullptr;
    EmptyChatView *_empty = nullptr;
    QWidget *_bottomArea = nullptr;
    ChatComposer *_composer = nullptr;
    ChatInputStateBar *_stateBar = nullptr;
    ChatSelectionBar *_selectionBar = nullptr;
    ScrollToBottomButton *_jumpButton = nullptr;
    QWidget *_dropOverlay = nullptr;
};

} // namespace lirune
