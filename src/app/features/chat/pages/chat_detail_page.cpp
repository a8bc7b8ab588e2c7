/*
 * Puts one conversation on screen and keeps its parts in step with shared state. The constructor
 * builds the frame, subscribes to the providers and fills the views; later changes flow through
 * small update methods into the top bar, list area and input area. The first show posts the step
 * that loads messages, marks the chat read and listens for typing. Composer, attachment and voice
 * helpers reach the page through callbacks. Work that returns to the page after a wait checks a
 * QPointer first, and leaving runs one cleanup, whether by back button, route pop or the
 * destruction of an embedded page.
 */
#include "features/chat/pages/chat_detail_page.h"

#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/router/app_navigation.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/call/call_service.h"
#include "core/services/notification_sound_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "core/ui/animation.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/chat/pages/chat_attachments.h"
#include "features/chat/pages/chat_scroll_watcher.h"
#include "features/chat/pages/chat_typing.h"
#include "features/chat/pages/chat_voice_recording.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "features/chat/providers/mute_status_provider.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "features/chat/widgets/chat_top_bar.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/chat_input_area.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/message_list/message_list_placeholders.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/chat/widgets/message_menu/chat_selection_bar.h"
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"
#include "features/chat/widgets/scroll_to_bottom_button.h"
#include "features/chat/widgets/voice_record_overlay.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/bubble_color_notifier.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QTextCursor>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <utility>
#include <QUrl>
#include <QVBoxLayout>

namespace lirune {

namespace {

// The drop overlay: an accent tint over the page with a card in its middle.
class ChatDropOverlay final : public QWidget {
public:
    explicit ChatDropOverlay(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chatDropOverlay"));
        // The overlay is only a picture: pointer hits fall through to the page beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    // Read while painting only; setting it does not repaint an overlay that is already showing.
    bool dark = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(theme::kAccent);
        tint.setAlphaF(0.15f);
        p.fillRect(rect(), tint);
        // 130 and 80 are half of the card's 260 by 160, which centres it: on an 800 by 600 page it
        // spans (270, 220) to (530, 380).
        const QRectF card(width() / 2.0 - 130, height() / 2.0 - 80, 260, 160);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        p.drawRoundedRect(card, 16, 16);
        // The upload mark: an arrow out of a tray.
        const QColor accent = QColor::fromRgba(theme::kAccent);
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The strokes below are offsets from this point, so moving it moves the whole mark.
        const QPointF c(card.center().x(), card.top() + 44);
        p.drawLine(c + QPointF(0, 12), c + QPointF(0, -14));
        p.drawLine(c + QPointF(-9, -5), c + QPointF(0, -14));
        p.drawLine(c + QPointF(9, -5), c + QPointF(0, -14));
        p.drawLine(c + QPointF(-16, 8), c + QPointF(-16, 18));
        p.drawLine(c + QPointF(-16, 18), c + QPointF(16, 18));
        p.drawLine(c + QPointF(16, 18), c + QPointF(16, 8));
        p.setPen(dark ? Qt::white : Qt::black);
        p.setFont(theme::appFont(17, QFont::DemiBold));
        p.drawText(QRectF(card.left(), card.top() + 76, card.width(), 28), Qt::AlignCenter,
                   chat_texts::text(u"chat_drop_to_send"));
        p.setPen(QColor::fromRgba(theme::kGrey));
        p.setFont(theme::appFont(13));
        p.drawText(QRectF(card.left(), card.top() + 106, card.width(), 24), Qt::AlignCenter,
                   chat_texts::text(u"chat_drop_kinds"));
    }
};

// Two layers of optional are told apart here. An empty outer value means nothing has loaded,
// either still loading or failed; an empty inner one means the load finished without a chat. An
// error is looked at only when there is no value, so details loaded earlier win over a later
// failure.
ChatTopBarContent::DetailState detailStateOf(const ChatDetailValue &v) {
    if (!v.value()) return v.hasError() || v.isDisposed() ? ChatTopBarContent::DetailState::failed
                                                          : ChatTopBarContent::DetailState::loading;
    return *v.value() ? ChatTopBarContent::DetailState::chat : ChatTopBarContent::DetailState::none;
}

} // namespace

ChatDetailPage::ChatDetailPage(QString chatId, QString name, std::optional<QString> avatar, ChatType type,
                               std::optional<QString> action, bool isEmbedded, QWidget *parent)
    : QWidget(parent), _chatId(std::move(chatId)), _name(std::move(name)), _avatar(std::move(avatar)), _type(type),
      _action(std::move(action)), _isEmbedded(isEmbedded) {
    setObjectName(QStringLiteral("chatDetailPage"));
    setAcceptDrops(true);
    _container = AppContainer::current();
    _dark = theme::AppTheme::isDark();
    // Must come before the providers are watched, because the callbacks set up below write
    // straight into the list, the top bar and the wallpaper.
    _buildFrame();
    // Without a container the page stays a bare frame with no providers and no composer, which is
    // why later methods test _messages, _detail and _composer for null.
    if (!_container) return;

    // What the screen watches: its chat's messages and details, the chat
    // list, the bubble colours and the background.
    _messages = _container->watch(messageListProvider, _chatId);
    // Connections are kept so that the destructor can cut them at its start. The context object
    // alone would disconnect them only in QObject's own destructor, after this page's members are
    // gone.
    _connections.push_back(QObject::connect(_messages.get(), &MessageListNotifier::stateChanged, this,
                                            [this] { _onMessagesChanged(); }));
    _detail = _container->watch(chatDetailProvider, _chatId);
    _pinned = _container->watch(pinnedMessagesProvider, _chatId);
    // Needs both watches above: the bar takes the pinned notifier, and the right to manage pins is
    // read from the details.
    _buildPinnedBar();
    // The details decide the pin rights, the title and whether the composer is offered, so one
    // change refreshes all three.
    _detailSubscription = _detail->onChanged([this] {
        if (_pinnedBar) _pinnedBar->setCanManage(_canManagePins());
        _updateTopBar();
        _updateInputArea();
    });
    // Only groups and channels watch a mute status, and only for a signed-in user. Otherwise _mute
    // stays empty, which _updateInputArea passes on as hasUserUuid being false.
    if (_type != ChatType::private_) {
        const auto &auth = _container->read(authServiceProvider)->state();
        const QString uuid = auth.user ? auth.user->uuid : QString();
        if (!uuid.isEmpty()) {
            _mute = _container->watch(myMuteStatusProvider, MuteStatusKey{_chatId, uuid});
            _muteSubscription = _mute->onChanged([this] { _updateInputArea(); });
        }
    }
    _chatList = _container->read(chatListProvider);
    _connections.push_back(
        QObject::connect(_chatList.get(), &ChatListNotifier::stateChanged, this, [this] { _updateTopBar(); }));
    auto colors = _container->read(bubbleColorProvider);
    // The raw pointer is enough: the later calls come from that notifier's own signal, so it
    // exists whenever the lambda runs.
    const auto applyColors = [this, c = colors.get()] { _list->setBubbleColors(c->state().outgoing, c->state().incoming); };
    applyColors();
    _connections.push_back(QObject::connect(colors.get(), &BubbleColorNotifier::stateChanged, this, applyColors));
    auto background = _container->read(theme::chatBackgroundProvider);
    const auto applyBackground = [this, b = background.get()] {
        _background->setBackground(b->state(), _dark);
        // The top bar uses the wallpaper as its backdrop, so it has to be told that the picture
        // behind it changed.
        _topBar->invalidateBackdrop();
    };
    applyBackground();
    _connections.push_back(
        QObject::connect(background.get(), &theme::ChatBackgroundNotifier::stateChanged, this, applyBackground));

    // The official accounts, once the settings are in.
    auto settings = _container->read(systemSettingsServiceProvider);
    QPointer<ChatDetailPage> self(this);
    // The page pointer and the service are parameters, not captures, because the lambda object is
    // gone once the coroutine first suspends. The page is held weakly, the service strongly.
    [](QPointer<ChatDetailPage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
        auto users = settings->officialUsers();
        auto chats = settings->officialChats();
        std::optional<QSet<QString>> u = co_await users;
        std::optional<QSet<QString>> c = co_await chats;
        // The page is touched only after both answers are in, so the top bar is updated once
        // instead of once for each set.
        if (!self) co_return;
        // A set that failed (an odd element in the server's list) marks nobody.
        self->_officialUsers = u.value_or(QSet<QString>());
        self->_officialChats = c.value_or(QSet<QString>());
        self->_updateTopBar();
    }(self, settings);

    // Resume reloads the newest page and the details.
    if (auto *lifecycle = platform::PlatformRegistry::instance().get<platform::AppLifecycle>()) {
        _lifecycleSubscription = lifecycle->onChanged([this](platform::LifecycleState s) {
            if (s == platform::LifecycleState::resumed) _onResumed();
        });
    }

    // The first fill. The composer has to exist before _updateInputArea runs, since that method
    // returns at once without one and the bottom bars would keep their initial state.
    _list->followMessages(_publishedMessages());
    _buildComposer();
    _updateListArea();
    _updateTopBar();
    _updateInputArea();
    // The texts in both bars are chosen when they are updated, so a change of texts needs a new
    // pass through them.
    chat_texts::onChange(this, [this] {
        _updateTopBar();
        _updateInputArea();
    });
}

ChatDetailPage::~ChatDetailPage() {
    // An embedded page is never popped: it leaves the chat when the home
    // replaces or removes it, before its providers are released.
    if (_isEmbedded) _cleanupOnExit();
    _lifecycleSubscription.reset();
    _navigatorSubscription.reset();
    // Dropped before _typing itself, so that the "stop" sent on its way out cannot call back into
    // the top bar.
    _typingSubscription.reset();
    _typing.reset(); // sends a pending "stop" and removes the "typing" handler
    _startActionTimer.cancel();
    _highlightTimer.cancel();
    // This callback moves the jump button at the watcher's word, so it goes before the watcher
    // does.
    _jumpButtonSubscription.reset();
    _scrollWatcher.reset();
    for (const auto &c : _connections) QObject::disconnect(c);
    _detailSubscription.reset();
    _list->setHandlers({});
    // The list goes with the page's children, after this page's members and
    // the wallpaper widget: it must not reach back into them on its way.
    _list->setBackdrop({});
    _list->setCovered({});
    // Layers the page left on the window go with it.
    if (_menu) delete _menu.data();
    // Layers that were already closed have turned null through their QPointer and are skipped.
    for (const QPointer<QWidget> &entry : std::as_const(_overlayEntries))
        if (entry) delete entry.data();
}

AppContainer *ChatDetailPage::container() const { return _container; }
// Null when the page was built without a container, so callers test the result; chatList() below
// behaves the same.
MessageListNotifier *ChatDetailPage::messages() const { return _messages.get(); }
ChatListNotifier *ChatDetailPage::chatList() const { return _chatList.get(); }

void ChatDetailPage::showSnack(const QString &text) {
    ui::MessageBarOptions options;
    options.durationMs = int(kSnackMs);
    ui::MessageBar::show(this, text, options);
}

// ---------------------------------------------------------------------------
// Frame

bool ChatDetailPage::_canManagePins() const {
    // Both sides of a private chat may manage pins. Elsewhere the role must be above 1, and
    // details not yet loaded count as no: the right appears when they arrive and the details
    // subscription calls setCanManage.
    if (_type == ChatType::private_) return true;
    return _detail && _detail->value() && _detail->value()->has_value() && (**_detail->value()).myRole > 1;
}

void ChatDetailPage::_buildPinnedBar() {
    QPointer<ChatDetailPage> self(this);
    _pinnedBar = new PinnedMessageBar(_pinned.shared(), _canManagePins(), [self](const QString &id) {
        if (self) self->_jumpToMessageById(id);
    }, _pinnedBarSlot);
    // Set by hand because _applyTheme reaches the bar only when the theme changes later on.
    _pinnedBar->setDark(_dark);
    _pinnedBarSlot->layout()->addWidget(_pinnedBar);
}

void ChatDetailPage::_buildFrame() {
    // The wallpaper is not part of the column. resizeEvent stretches it over the whole page, and
    // lower() at the end of this method puts it beneath the other children.
    _background = new ChatBackgroundWidget(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _topBar = new ChatTopBar(!_isEmbedded, this);
    _topBar->setBackdrop(_background);
    _topBar->onBack = [this] { _handleBackButton(); };
    _topBar->onInfo = [this] { _showChatInfo(); };
    column->addWidget(_topBar);
    // The pinned-message bar goes here; it takes no room while there is none.
    _pinnedBarSlot = new QWidget(this);
    _pinnedBarSlot->setObjectName(QStringLiteral("pinnedBarSlot"));
    auto *pinnedLayout = new QVBoxLayout(_pinnedBarSlot);
    pinnedLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_pinnedBarSlot);
    _listArea = new QWidget(this);
    _listArea->setObjectName(QStringLiteral("chatListArea"));
    // The list area has no layout, since its children overlap. The filter watches its size and
    // lets _layoutListArea place them by hand.
    _listArea->installEventFilter(this);
    column->addWidget(_listArea, 1);

    _list = new MessageListView(_listArea);
    _list->setChatType(_type);
    _list->setDark(_dark);
    _skeleton = new MessageListSkeleton(_listArea);
    _skeleton->setDark(_dark);
    _empty = new EmptyChatView(_type, _listArea);
    _empty->hide();
    _bottomArea = new QWidget(_listArea);
    _bottomArea->setObjectName(QStringLiteral("chatBottomArea"));
    // The bars in this column take turns, with _updateInputArea deciding which one shows. The
    // composer is inserted at the top later, by _buildComposer.
    auto *bottom = new QVBoxLayout(_bottomArea);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    _stateBar = new ChatInputStateBar(_bottomArea);
    _stateBar->hide();
    _stateBar->onJoin = [this] { _joinChat(); };
    bottom->addWidget(_stateBar);
    _selectionBar = new ChatSelectionBar(_bottomArea);
    _selectionBar->setDark(_dark);
    _selectionBar->hide();
    _selectionBar->onCancel = [this] { _exitSelectionMode(); };
    _selectionBar->onForward = [this] { _forwardSelectedMessages(); };
    _selectionBar->onDelete = [this] { _deleteSelectedMessages(); };
    bottom->addWidget(_selectionBar);
    // The bottom area is watched for two things: a layout request means that it wants another
    // height, and a resize means that the list has to keep a different amount of room free.
    _bottomArea->installEventFilter(this);

    // A child of the page rather than of the list area, so it floats over the column and is placed
    // by _layoutOverlays.
    _jumpButton = new ScrollToBottomButton(this);
    _jumpButton->setDark(_dark);
    _topBar->setDark(_dark);
    _empty->setDark(_dark);
    QObject::connect(_jumpButton, &QAbstractButton::clicked, this, [this] { _scrollToBottom(); });
    _dropOverlay = new ChatDropOverlay(this);
    // The overlay class is local to this source, so the member has a base type. The cast holds
    // because this line's predecessor is where the object is made.
    static_cast<ChatDropOverlay *>(_dropOverlay)->dark = _dark;

    MessageListView::Handlers h;
    h.pressed = [this] { _dismissKeyboardAndEmoji(); };
    h.doubleTap = [](const MessageItem &) { GlobalHaptics::light(); };
    h.replyTap = [this](const MessageItem &m) {
        if (m.replyTo) _scrollToReply(*m.replyTo);
    };
    h.mention = [this](const QString &, const QString &name) { _mentionUser(name); };
    h.callAgain = [this](bool video) { _startCall(video ? CallType::video : CallType::voice); };
    h.reEdit = [this](const MessageItem &m) { _handleReEdit(m); };
    h.toggleSelection = [this](const QString &id) { _toggleMessageSelection(id); };
    h.openMenu = [this](const MessageItem &m, QPoint globalPos) { _showMessageOptions(m, globalPos); };
    // The watcher is made after the handlers are set and destroyed before they are cleared, so the
    // handler must test for it at both ends.
    h.scrolled = [this] {
        if (_scrollWatcher) _scrollWatcher->onScroll();
    };
    _list->setHandlers(std::move(h));
    _scrollWatcher = std::make_unique<ChatScrollWatcher>(
        *_list,
        [self = QPointer<ChatDetailPage>(this)]() -> QCoro::Task<void> {
            if (!self || !self->messages()) co_return;
            // The frame keeps its own reference to the notifier, so a page closed during the load
            // does not pull the object from under it.
            auto keep = self->_messages.shared();
            co_await keep->loadMoreMessages();
        },
        ChatScrollWatcher::Composer{[this] { return _composer && _composer->field()->hasFocus(); },
                                    [this] {
                                        if (_composer) _composer->field()->clearFocus();
                                    }});
    _jumpButtonSubscription =
        _scrollWatcher->onShowScrollToBottomChanged([this](bool show) { _jumpButton->setShown(show); });
    _background->lower();
    // The list paints its own slice of the wallpaper and leaves out what the
    // composer's bar and the jump button hide: a scroll step paints the list
    // and the edges of what floats over it, once.
    _list->setBackdrop([this](QPainter &p, const QRect &r) { _background->paintUnder(p, _list, r); });
    _list->setCovered([this] { return _listCover(); });
}

QRegion ChatDetailPage::_listCover() const {
    QRegion cover;
    // The cover is given in list coordinates. With the list at (0, 56) in the page, a bar at (500,
    // 600) is added at (500, 544).
    const QPoint listAt = _list->mapTo(this, QPoint(0, 0));
    const auto add = [&](const QWidget *over, const QRegion &opaque) {
        // Only visible, opaque parts count: rows left out beneath something hidden or see-through
        // would show as unpainted patches.
        if (over && over->isVisible() && !opaque.isEmpty())
            cover += opaque.translated(over->mapTo(this, QPoint(0, 0)) - listAt);
    };
    // Just the input bar is added, not the whole composer, and of it only the region it reports as
    // opaque.
    if (_composer) add(_composer->inputBar(), _composer->inputBar()->opaqueRegion());
    add(_jumpButton, _jumpButton->opaqueRect());
    return cover;
}

void ChatDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _background->setGeometry(rect());
    _layoutOverlays();
}

void ChatDetailPage::_layoutOverlays() {
    _jumpButton->move(width() - kJumpButtonRight - ScrollToBottomButton::kSize - ScrollToBottomButton::kShadow,
                      height() - kJumpButtonBottom - ScrollToBottomButton::kSize - ScrollToBottomButton::kShadow);
    // The order of the two raises matters: the drop overlay goes up last, so that it also covers
    // the jump button.
    _jumpButton->raise();
    _dropOverlay->setGeometry(rect());
    _dropOverlay->raise();
}

void ChatDetailPage::_layoutListArea() {
    const QRect area = _listArea->rect();
    // List and skeleton fill the whole area and run on beneath the bottom bars. The height of
    // those bars reaches them as padding instead, through _onBottomAreaResized.
    _list->setGeometry(area);
    _skeleton->setGeometry(area);
    // A layout whose items do not depend on width answers -1 here, and the size hint is used.
    // Otherwise the height follows the width, so wrapped text in a narrow window makes the area
    // taller.
    const int h = _bottomArea->layout()->heightForWidth(area.width()) > 0
                      ? _bottomArea->layout()->heightForWidth(area.width())
                      : _bottomArea->sizeHint().height();
    // Pinned to the lower edge: in an area 600 high with h at 56, the bars start at y 544 and the
    // empty view gets the 544 above them.
    _bottomArea->setGeometry(0, area.height() - h, area.width(), h);
    // The lower bound of 0 covers a window so low that the bars are taller than the area.
    _empty->setGeometry(0, 0, area.width(), std::max(0, area.height() - h));
    _bottomArea->raise();
}

bool ChatDetailPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _listArea && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        _layoutListArea();
    // The two branches form a chain: a bar that shows, hides or grows causes a layout request, the
    // new geometry causes a resize, and the resize passes the height on to the list.
    if (watched == _bottomArea) {
        if (event->type() == QEvent::LayoutRequest) _layoutListArea();
        if (event->type() == QEvent::Resize) _onBottomAreaResized();
    }
    // Events are only observed here; the base filter lets them go on to the widget.
    return QWidget::eventFilter(watched, event);
}

// The bottom area's measured height reaches the list after the frame in
// which it changed; an unchanged height is reported once.
void ChatDetailPage::_onBottomAreaResized() {
    const int h = _bottomArea->height();
    if (h == _bottomAreaHeight) return;
    QPointer<ChatDetailPage> self(this);
    scheduler().post([self, h] {
        if (!self || self->_bottomAreaHeight == h) return;
        self->_bottomAreaHeight = h;
        self->_list->setNewestPadding(h);
        self->_skeleton->setBottomPadding(h);
    });
}

void ChatDetailPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Theme changes are noticed through these Qt events, which can also arrive for other reasons;
    // _applyTheme sorts out whether anything really changed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) _applyTheme();
}

void ChatDetailPage::_applyTheme() {
    const bool dark = theme::AppTheme::isDark();
    // Stops here when light or dark stayed the same, so the views are not repainted for nothing. A
    // new themed child needs a line below as well as its first setting where it is built.
    if (dark == _dark) return;
    _dark = dark;
    _list->setDark(dark);
    _skeleton->setDark(dark);
    _empty->setDark(dark);
    _stateBar->setDark(dark);
    if (_composer) _composer->setDark(dark);
    if (_selectionBar) _selectionBar->setDark(dark);
    if (_pinnedBar) _pinnedBar->setDark(dark);
    _jumpButton->setDark(dark);
    static_cast<ChatDropOverlay *>(_dropOverlay)->dark = dark;
    _topBar->setDark(dark);
    if (_container) _background->setBackground(_container->read(theme::chatBackgroundProvider)->state(), dark);
    _topBar->invalidateBackdrop();
}

// ---------------------------------------------------------------------------
// Lifecycle

void ChatDetailPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _layoutListArea();
    _layoutOverlays();
    // A page can be hidden and shown again. The geometry above is refreshed each time, while the
    // steps below run for the first show only.
    if (_started) return;
    _started = true;
    // Done on show rather than in the constructor, when the page may not yet sit inside a
    // navigator.
    _watchRoutePop();
    QPointer<ChatDetailPage> self(this);
    // Runs after this event has returned, by which time the page may be gone, hence the QPointer.
    scheduler().post([self] {
        if (self) self->_firstFrameStep();
    });
}

void ChatDetailPage::_firstFrameStep() {
    if (!_container || !_messages) return;
    _setupTypingListener();
    // Tells the chat list which conversation is open. _cleanupOnExit takes this back, but only
    // while the entry still names this chat.
    if (auto *list = chatList()) list->activeChatId = _chatId;
    QPointer<ChatDetailPage> self(this);
    [](QPointer<ChatDetailPage> self, std::shared_ptr<MessageListNotifier> notifier) -> QCoro::Task<void> {
        auto loading = notifier->initialize();
        co_await std::move(loading);
        if (!self) co_return;
        // Whatever the outcome: the skeleton ends.
        self->_initialLoadDone = true;
        self->_list->setInitialLoadDone(true);
        self->_updateListArea();
        if (self->_jumpOnLoad) {
            // exchange takes the waiting target out as it reads it, so a jump asked for before the
            // load is carried out once.
            const QString target = *std::exchange(self->_jumpOnLoad, std::nullopt);
            // After the list has laid out the loaded rows.
            scheduler().post([self, target] {
                if (self) self->_jumpToMessageById(target);
            });
        }
    }(self, _messages.shared());
    // Does not wait for the load above, whose coroutine hands control back here as soon as it
    // first suspends.
    if (auto *list = chatList()) list->markAsRead(_chatId);
    _keepInputFocusOnDesktop();
    if (_action) {
        const QString action = *_action;
        _startActionTimer = scheduler().singleShot(kStartActionDelayMs, [self, action] {
            if (!self) return;
            // Both actions go through _startCall, as the list's call-again handler does. Any other
            // action string does nothing.
            if (action == QLatin1String("call")) self->_startCall(CallType::voice);
            else if (action == QLatin1String("video")) self->_startCall(CallType::video);
        });
    }
}

void ChatDetailPage::_setupTypingListener() {
    auto ws = _container->read(webSocketServiceProvider);
    const auto &auth = _container->read(authServiceProvider)->state();
    const QString uuid = auth.user ? auth.user->uuid : QString();
    // Made on the first show and not in the constructor, so _onInputChanged, _stopTyping and
    // _updateTopBar test for null until then.
    _typing = std::make_unique<ChatTyping>(_chatId, ws, uuid);
    _typingSubscription = _typing->onTypingCountChanged([this](int) { _updateTopBar(); });
}

void ChatDetailPage::_onResumed() {
    if (!_messages || !_container) return;
    auto keep = _messages.shared();
    // The coroutine owns the notifier and never touches the page, so the reload may finish after
    // the page has closed.
    [](std::shared_ptr<MessageListNotifier> n) -> QCoro::Task<void> { co_await n->loadMessages(); }(keep);
    // Once the details are loaded again, the subscription made in the constructor refreshes the
    // pin rights, the title and the input area.
    _container->invalidate(chatDetailProvider, _chatId);
}

void ChatDetailPage::_watchRoutePop() {
    // Embedded pages are not routes; their exit step runs from the destructor instead.
    if (_isEmbedded) return;
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) return;
    QPointer<ui::Navigator> navigator(nav);
    _navigatorSubscription = nav->onChanged([this, navigator] {
        // Any completed pop of this page's route runs the exit step.
        if (navigator && !navigator->contains(this)) _cleanupOnExit();
    });
}

void ChatDetailPage::_cleanupOnExit() {
    // The back button, the navigator's change and the destructor can each ask for the exit step,
    // sometimes two for one departure. The flag lets the first one through.
    if (_didCleanup || !_container) return;
    _didCleanup = true;
    _startActionTimer.cancel(); // a call asked for by the opener is not placed after leaving
    if (auto *m = messages()) m->setActive(false);
    if (auto *list = chatList()) {
        // Another conversation screen may have taken the active chat already.
        if (list->activeChatId == _chatId) list->activeChatId.reset();
        // Marked again on the way out, which covers messages that arrived while the chat was open.
        list->markAsRead(_chatId);
    }
}

void ChatDetailPage::_handleBackButton() {
    // Runs before the pop, while the page is still in place; when the navigator then reports the
    // change, the step is already done. Without a navigator above the page, this is all that
    // happens.
    _cleanupOnExit();
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

// ---------------------------------------------------------------------------
// State → views

std::shared_ptr<const MessageItems> ChatDetailPage::_publishedMessages() const {
    // The list reads the notifier's messages where they lie, keeping the
    // notifier alive as long as it does.
    const std::shared_ptr<MessageListNotifier> &notifier = _messages.shared();
    // This shared_ptr constructor shares ownership of the notifier while pointing at its state, so
    // no message is copied.
    return std::shared_ptr<const MessageItems>(notifier, &notifier->state());
}

void ChatDetailPage::_onMessagesChanged() {
    _list->followMessages(_publishedMessages(), _messages->olderItemsAppended());
    _updateListArea();
}

void ChatDetailPage::_updateListArea() {
    // One of three views shows. Any message at all brings up the list, even before the first load
    // has ended; no messages means the skeleton during that load and the empty view after it.
    const bool empty = !_messages || _messages->state().isEmpty();
    _list->setVisible(!empty);
    // The list covers its area and paints the wallpaper under its rows: the
    // wallpaper view beneath is then left alone while the list scrolls.
    _listArea->setAttribute(Qt::WA_OpaquePaintEvent, !empty);
    _skeleton->setVisible(empty && !_initialLoadDone);
    _empty->setVisible(empty && _initialLoadDone);
    _bottomArea->raise();
}

void ChatDetailPage::_updateTopBar() {
    // Every caller takes this same route: the sources are gathered into plain inputs and
    // ChatTopBarContent::from settles which name, avatar and status win. A change in one source
    // therefore needs no special handling of the others.
    ChatTopBarContent::Inputs in;
    in.chatId = _chatId;
    in.pageName = _name;
    in.pageAvatar = _avatar;
    in.type = _type;
    if (_detail) {
        in.detailState = detailStateOf(*_detail);
        // Opens two optionals, the loaded value and the chat inside it; detailStateOf has just
        // shown that both are filled.
        if (in.detailState == ChatTopBarContent::DetailState::chat) in.chat = **_detail->value();
    }
    if (_chatList) {
        // A chat without a row in the list, such as one opened before joining, leaves the row
        // inputs at their defaults.
        if (const ChatItem *row = _chatList->rowInMap(_chatId)) {
            in.rowName = row->name;
            in.rowAvatar = row->avatar;
            in.rowTargetId = row->targetId;
            in.rowTargetUuid = row->targetUuid;
            in.rowNicknameColor = row->nicknameColor;
        }
        in.unreadElsewhere = int(_chatList->unreadTotal(_chatId));
    }
    in.officialUsers = _officialUsers;
    in.officialChats = _officialChats;
    in.typingCount = _typing ? _typing->typingCount() : 0;
    _topBar->setContent(ChatTopBarContent::from(in));
}

// ---------------------------------------------------------------------------
// Composer stand-in, typing and focus

void ChatDetailPage::_onInputChanged(int textLength) {
    if (_typing) _typing->onInputChanged(textLength);
}

void ChatDetailPage::_stopTyping() {
    if (_typing) _typing->stopTyping();
}

void ChatDetailPage::_buildComposer() {
    ChatComposer::PageSteps steps;
    steps.stopTyping = [this] { _stopTyping(); };
    steps.scrollToBottom = [this] { _scrollToBottom(); };
    steps.keepInputFocus = [this] { _keepInputFocusOnDesktop(); };
    steps.flushMedia = [this](QList<AlbumMediaRecord> media, std::optional<QString> caption) {
        _flushDeskMedia(std::move(media), std::move(caption));
    };
    steps.showError = [this](const QString &text) { showSnack(text); };
    // This step and the next test their helper when called, because _attachments and _voice are
    // made further down, after the composer has received its steps.
    steps.attach = [this] {
        if (_attachments) _attachments->_showAttachmentOptions();
    };
    steps.voiceRecord = [this] {
        if (_voice) (void)_voice->_startVoiceRecord();
    };
    _composer = new ChatComposer(_chatId, _messages.shared(), _chatList, std::move(steps), _bottomArea);
    _composer->onTextLengthChanged = [this](int length) { _onInputChanged(length); };
    static_cast<QVBoxLayout *>(_bottomArea->layout())->insertWidget(0, _composer);

    ChatAttachments::Page page;
    page.widget = this;
    page.chatId = _chatId;
    page.type = _type;
    // Passed as callbacks, so the helper asks for the page's current objects on each use instead
    // of keeping pointers of its own.
    page.composer = [this] { return _composer; };
    page.messages = [this] { return _messages.shared(); };
    page.chatList = [this] { return _chatList; };
    page.scrollToBottom = [this] { _scrollToBottom(); };
    page.isDark = [this] { return _dark; };
    page.container = _container;
    page.name = _name;
    page.avatar = _avatar;
    // Two cases become nullopt here: details that have not loaded, and details that loaded without
    // a chat. The transfer entry refuses both alike, and red packets fall back to the page's own
    // name.
    page.details = [this]() -> std::optional<Chat> {
        if (!_detail || !_detail->value()) return std::nullopt;
        return *_detail->value();
    };
    _attachments = std::make_unique<ChatAttachments>(std::move(page));

    ChatVoiceRecording::Page voicePage;
    voicePage.widget = this;
    voicePage.chatId = _chatId;
    voicePage.showOverlay = [this](VoiceRecordOverlay *overlay) {
        // A given overlay moves into the column in the composer's place. Null means that recording
        // is over, and _updateInputArea then works out afresh what belongs there, since the chat's
        // state may have changed meanwhile.
        if (overlay) {
            overlay->setParent(_bottomArea);
            static_cast<QVBoxLayout *>(_bottomArea->layout())->insertWidget(0, overlay);
            _composer->hide();
            overlay->show();
        } else {
            _updateInputArea();
        }
        _onBottomAreaResized();
    };
    voicePage.messages = [this] { return _messages.shared(); };
    voicePage.chatList = [this] { return _chatList; };
    voicePage.scrollToBottom = [this] { _scrollToBottom(); };
    voicePage.showSnack = [this](const QString &text) { showSnack(text); };
    voicePage.container = _container;
    _voice = std::make_unique<ChatVoiceRecording>(std::move(voicePage));
}

// What the bottom offers: the composer, or the strip that says why not.
void ChatDetailPage::_updateInputArea() {
    // Needed because the details or the mute status can change before _buildComposer has run, and
    // a page without a container never gets a composer.
    if (!_composer) return;
    ChatInputArea::Inputs in;
    in.type = _type;
    if (_detail) {
        if (_detail->value()) {
            in.detail = ChatInputArea::Detail::loaded;
            // Points into the provider's stored value, as in.mute does below, so the inputs must
            // not be kept beyond this call.
            in.chat = _detail->value()->has_value() ? &**_detail->value() : nullptr;
        } else {
            in.detail = _detail->hasError() || _detail->isDisposed() ? ChatInputArea::Detail::failed
                                                                     : ChatInputArea::Detail::loading;
        }
    }
    // _mute was set up only for a group or channel with a signed-in user, so its presence answers
    // the question by itself.
    in.hasUserUuid = bool(_mute);
    if (_mute && _mute->value()) {
        in.muteLoaded = true;
        in.mute = _mute->value()->has_value() ? &**_mute->value() : nullptr;
    }
    in.nowMs = scheduler().nowMs();
    const ChatInputArea area = ChatInputArea::decide(in);
    const bool composer = area.kind == ChatInputArea::Kind::composer;
    _stateBar->setArea(area);
    // Multi-select puts its bar in place of either; while a voice note
    // records, its bar stands where the composer was.
    const bool recording = _voice && _voice->isRecordingVoice();
    // Selection mode hides the other bars. Outside it, the state bar shows whenever the composer
    // is refused, and the composer also gives way while a voice note records. For example, a
    // writable chat in the middle of a recording shows the recording bar alone.
    _stateBar->setVisible(!composer && !_isSelectionMode);
    _composer->setVisible(composer && !_isSelectionMode && !recording);
    _selectionBar->setVisible(_isSelectionMode);
    if (recording && _voice->overlay()) _voice->overlay()->setVisible(!_isSelectionMode);
}

QCoro::Task<void> ChatDetailPage::_joinChat() {
    // The flag is set before the wait and cleared after it, so repeated clicks during a slow
    // answer send no second request.
    if (_joining || !_chatList) co_return; // one join at a time
    _joining = true;
    QPointer<ChatDetailPage> self(this);
    // Groups and channels share the request; the kind only picks the wording of the notices.
    const bool channel = _type == ChatType::channel;
    // A reference of the coroutine's own, which keeps the notifier alive even if the page closes
    // before the server answers.
    auto list = _chatList;
    auto joining = list->joinChatFromServer(_chatId);
    const JoinChatResult result = co_await std::move(joining);
    if (!self) co_return;
    _joining = false;
    // Has to be tested before plain success: a request that still awaits approval also reports
    // success, and would otherwise be announced as a completed join.
    if (result.success && result.requiresApproval) {
        const QString fallback = chat_texts::text(channel ? u"chat_subscribe_requested" : u"chat_join_requested");
        showSnack(result.message && !result.message->isEmpty() ? *result.message : fallback);
        _container->invalidate(chatDetailProvider, _chatId);
    } else if (result.success) {
        // Fetching the details again is what replaces the join strip, as the input area is redrawn
        // when they change.
        _container->invalidate(chatDetailProvider, _chatId);
        showSnack(chat_texts::text(channel ? u"chat_subscribed" : u"chat_joined"));
    } else {
        const QString fallback = chat_texts::text(channel ? u"chat_subscribe_failed" : u"chat_join_failed");
        // The server's own words win when there are any; an empty error text counts as none.
        showSnack(result.error && !result.error->isEmpty() ? *result.error : fallback);
    }
}

// Pending media go out as one message (a single one as a plain picture or
// video), with the caption; the chat list shows the caption or the kind.
void ChatDetailPage::_flushDeskMedia(QList<AlbumMediaRecord> media, std::optional<QString> caption) {
    if (media.isEmpty() || !_messages) return;
    int videos = 0;
    for (const AlbumMediaRecord &m : media) videos += m.isVideo ? 1 : 0;
    // Only a lone video is listed as video. Two videos go out as an album and are listed as photo
    // with the album tag, while one picture with a caption shows that caption and is listed as
    // photo too.
    const bool oneVideo = media.size() == 1 && videos == 1;
    QString preview;
    MessageContentType kind = oneVideo ? MessageContentType::video : MessageContentType::photo;
    if (caption) preview = *caption;
    else if (media.size() >= 2) preview = QStringLiteral("[相册]");
    else preview = oneVideo ? QStringLiteral("[视频]") : QStringLiteral("[图片]");
    auto keep = _messages.shared();
    // The coroutine owns the notifier and the media, so the send carries on if the page closes.
    // The list preview below is set at once, without waiting for the outcome.
    [](std::shared_ptr<MessageListNotifier> n, QList<AlbumMediaRecord> media, std::optional<QString> caption) -> QCoro::Task<void> {
        co_await n->sendMediaAlbumMessage(std::move(media), std::move(caption));
    }(keep, std::move(media), std::move(caption));
    if (auto *list = chatList()) list->updateLastMessage(_chatId, preview, kind);
    _scrollToBottom();
}

void ChatDetailPage::_scrollToBottom() {
    if (!_list->isAttached()) return;
    // Offset 0 is the newest end of the list, so the bottom needs no measuring.
    _list->animateToOffset([] { return qint64(0); }, 300, ui::curves::easeOut);
}

void ChatDetailPage::_keepInputFocusOnDesktop() {
    QPointer<ChatDetailPage> self(this);
    // Posted, so that the click or dialog that led here can finish its own focus change first.
    // Visibility is checked at that later moment, because selection mode or the state bar may have
    // hidden the composer by then.
    scheduler().post([self] {
        if (!self || !self->_composer || !self->_composer->isVisible()) return;
        if (!self->_composer->field()->hasFocus()) self->_composer->field()->setFocus(Qt::OtherFocusReason);
    });
}

void ChatDetailPage::_dismissKeyboardAndEmoji() {
    if (!_composer) return;
    if (_composer->field()->hasFocus()) _composer->field()->clearFocus();
    _composer->closeEmojiPicker();
}

void ChatDetailPage::_mentionUser(const QString &name) {
    if (!_composer) return;
    ComposerTextEdit *field = _composer->field();
    // At the selection's base, where it was started; a selected range stays.
    QTextCursor cursor = field->textCursor();
    // Moving to the anchor drops the selection from this cursor, so insertText adds text instead
    // of replacing it: with "hello" selected from left to right, the mention lands in front of it
    // and the word stays.
    cursor.setPosition(cursor.anchor());
    cursor.insertText(QStringLiteral("@") + name + QLatin1Char(' '));
    field->setTextCursor(cursor);
    field->setFocus(Qt::OtherFocusReason);
}

// The re-edit of a recalled message: no reply or edit, the text in the field.
void ChatDetailPage::_handleReEdit(const MessageItem &message) {
    if (!_composer) return;
    // Edit and reply end before the text goes in, so that nothing they do to the field can touch
    // the new text.
    _composer->_cancelEdit();
    _composer->_cancelReply();
    ComposerTextEdit *field = _composer->field();
    // Replaces whatever draft was in the field, along with its undo history.
    field->setPlainText(message.content);
    field->moveCursor(QTextCursor::End);
    field->setFocus(Qt::OtherFocusReason);
}

void ChatDetailPage::_toggleMessageSelection(const QString &messageId) {
    if (_selectedMessageIds.contains(messageId)) {
        _selectedMessageIds.removeAll(messageId);
        // The selection ends with its last message.
        if (_selectedMessageIds.isEmpty()) _isSelectionMode = false;
    } else {
        // Adding an id leaves the mode as it is; this method can end selection mode but never
        // starts it.
        _selectedMessageIds.append(messageId);
    }
    _updateSelection();
}

void ChatDetailPage::_showChatInfo() {
    const std::optional<Chat> chat = _detail && _detail->value() ? *_detail->value() : std::nullopt;
    if (_isEmbedded) {
        // In the desktop home the profile opens in the panel beside the chat.
        if (!_container) return;
        DesktopProfileInfo panel;
        panel.name = _name;
        panel.avatar = _avatar;
        switch (_type) {
        case ChatType::private_:
            panel.type = DesktopPanelType::user;
            // A user profile needs the peer's user id, which comes with the details. Until they
            // are loaded, the chat id is passed in its place.
            panel.id = chat && chat->targetUserId ? *chat->targetUserId : _chatId;
            // Only the user panel carries the chat id separately; for groups and channels, the
            // panel's id already is the chat id.
            panel.chatId = _chatId;
            break;
        case ChatType::group:
            panel.type = DesktopPanelType::group;
            panel.id = _chatId;
            break;
        case ChatType::channel:
            panel.type = DesktopPanelType::channel;
            panel.id = _chatId;
            break;
        }
        desktop::openPanel(*_container, panel);
        return;
    }
    switch (_type) {
    case ChatType::private_: {
        const QString peer = chat && chat->targetUserId ? *chat->targetUserId : _chatId;
        router::AppNavigation::openUserProfile(this, peer, _name, _avatar, _chatId);
        break;
    }
    case ChatType::group: router::AppNavigation::openGroupProfile(this, _chatId, _name, _avatar); break;
    case ChatType::channel: router::AppNavigation::openChannelProfile(this, _chatId, _name, _avatar); break;
    }
}

QCoro::Task<void> ChatDetailPage::_startCall(CallType type) {
    QPointer<ChatDetailPage> self(this);
    const std::optional<Chat> chat = _detail && _detail->value() ? *_detail->value() : std::nullopt;
    // The details win over what the opener passed in, field by field: details with a name but no
    // avatar give their name together with the page's own avatar.
    const QString peerId = chat && chat->targetUserId ? *chat->targetUserId : _chatId;
    const QString name = chat && chat->name ? *chat->name : _name;
    const std::optional<QString> avatar = chat && chat->avatar ? chat->avatar : _avatar;
    GlobalHaptics::medium();
    if (!_container) co_return;
    auto calls = _container->read(callServiceProvider);
    const bool placed = co_await calls->startCall(avatar, name, peerId, type);
    // A placed call needs nothing more from this page, and a failure is reported only if the page
    // is still there to show it.
    if (placed || !self) co_return;
    self->showSnack(calls->state().errorMessage.value_or(chat_texts::text(u"chat_call_failed")));
}

void ChatDetailPage::_handleDroppedFiles(const QList<QString> &paths) {
    // An empty list is stopped here, because the attachments' handler would still scroll to the
    // bottom at its end.
    if (_attachments && !paths.isEmpty()) (void)_attachments->_handleDroppedFiles(paths);
}

// ---------------------------------------------------------------------------
// Drop target

void ChatDetailPage::dragEnterEvent(QDragEnterEvent *event) {
    // A drag that is not accepted on entry brings no further move or drop events, so dragged text
    // never raises the overlay.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    _isDragging = true;
    _dropOverlay->show();
    _dropOverlay->raise();
}

void ChatDetailPage::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ChatDetailPage::dragLeaveEvent(QDragLeaveEvent *event) {
    QWidget::dragLeaveEvent(event);
    _isDragging = false;
    _dropOverlay->hide();
}

void ChatDetailPage::dropEvent(QDropEvent *event) {
    // Qt sends no leave event after a drop, so the state and the overlay have to be reset here as
    // well.
    _isDragging = false;
    _dropOverlay->hide();
    if (!rect().contains(event->position().toPoint())) return;
    QList<QString> paths;
    // Web links are URLs too and pass the check on entry. Only local files are kept, so dropping
    // links alone sends nothing.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    event->acceptProposedAction();
    _handleDroppedFiles(paths);
}

// ---------------------------------------------------------------------------
// Jump to a message and flash it

void ChatDetailPage::jumpToMessage(const QString &messageId) {
    // Until the first load ends, the target is only remembered, and a newer request replaces an
    // older one. The load's coroutine in _firstFrameStep picks it up.
    if (!_initialLoadDone) {
        _jumpOnLoad = messageId;
        return;
    }
    (void)_jumpToMessageById(messageId);
}

// Loads the message first if the notifier does not hold it, then scrolls to it and flashes it. The
// id is taken by value, because a reference could dangle once the coroutine suspends.
QCoro::Task<void> ChatDetailPage::_jumpToMessageById(QString messageId) {
    if (!_messages) co_return;
    QPointer<ChatDetailPage> self(this);
    const auto indexOf = [](const MessageItems &list, const QString &id) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].id == id) return i;
        return -1;
    };
    if (indexOf(_messages->state(), messageId) < 0) {
        std::optional<qint64> seq;
        // A pinned message may lie far back, outside the loaded rows. Its sequence number is
        // passed along when known; for other messages seq stays empty and the id has to do.
        if (auto pinned = _container->peek(pinnedMessagesProvider, _chatId)) {
            for (const MessageItem &m : pinned->state())
                if (m.id == messageId) seq = m.seq;
        }
        auto notifier = _messages.shared();
        auto ensuring = notifier->ensureMessageLoaded(messageId, seq);
        const bool loaded = co_await std::move(ensuring);
        if (!self) co_return;
        if (!loaded) {
            showSnack(chat_texts::text(u"chat_quote_unavailable"));
            co_return;
        }
        // Looked up again, because the state may have changed once more by the time the wait ends.
        if (indexOf(_messages->state(), messageId) < 0) co_return;
    }
    auto revealing = _ensureVisibleAndHighlight(messageId);
    co_await std::move(revealing);
}

void ChatDetailPage::_scrollToReply(const QuotedReply &quote) {
    if (!_messages) return;
    const MessageItems &list = _messages->state();
    // Searches the loaded messages in two passes, first by id and then by sender and trimmed text.
    // Unlike _jumpToMessageById, it fetches nothing when both fail.
    const MessageItem *found = nullptr;
    for (const MessageItem &m : list)
        if (m.id == quote.msgId) {
            found = &m;
            break;
        }
    const QString content = quote.content.trimmed();
    // A quote without text is kept out of the second pass, where it would match any message by the
    // same sender that has no text either. If the same text occurs twice, the first in list order
    // wins.
    if (!found && !content.isEmpty()) {
        for (const MessageItem &m : list)
            if (m.senderName == quote.senderName && m.content.trimmed() == content) {
                found = &m;
                break;
            }
    }
    if (!found) {
        showSnack(chat_texts::text(u"chat_quote_not_in_view"));
        return;
    }
    // The id is copied into the coroutine's parameter, so the pointer into the notifier's state is
    // not needed after this call.
    _ensureVisibleAndHighlight(found->id);
}

QCoro::Task<void> ChatDetailPage::_ensureVisibleAndHighlight(QString messageId) {
    if (!_list->isAttached()) co_return;
    QPointer<ChatDetailPage> self(this);
    QPointer<MessageListView> list(_list);
    // A function instead of a fixed number, so the target can be worked out again when row heights
    // change on the way. A row that has vanished gives the current offset, which means no
    // movement, and a destroyed list gives 0.
    const auto revealOffset = [list, messageId]() -> qint64 {
        return list ? list->offsetToReveal(messageId, 0.35).value_or(list->offset()) : 0;
    };
    if (!_list->isRowBuilt(messageId)) {
        // Far away: jump there at once (no row on the way is laid out);
        // near: a short animation. Either way the row is laid out then.
        const std::optional<qint64> target = _list->offsetToReveal(messageId, 0.35);
        if (!target) co_return;
        // The distance counts in both directions, since the target may lie towards older or newer
        // messages.
        if (std::abs(*target - _list->offset()) > kFarJumpPx) {
            _list->jumpToOffset(*target);
        } else {
            // The completer turns the animation's end callback into something the coroutine can
            // wait for. The callback holds its own copy, which completes the same future as the
            // local one.
            Completer<bool> arrived;
            _list->animateToOffset(revealOffset, 220, ui::curves::easeOutCubic, [arrived]() mutable { arrived.complete(true); });
            co_await arrived.future();
            if (!self) co_return;
        }
    }
    // The row scrolls to its place over 300 ms, then flashes.
    Completer<bool> revealed;
    // Runs for rows that were already built and after either kind of approach too: now that the
    // row is laid out, its offset is computed afresh and any remaining difference is scrolled
    // away.
    _list->animateToOffset(revealOffset, 300, ui::curves::easeInOutCubic, [revealed]() mutable { revealed.complete(true); });
    co_await revealed.future();
    if (!self) co_return;
    _highlightMessage(messageId);
}

void ChatDetailPage::_highlightMessage(const QString &messageId) {
    // The rising number makes each highlight differ from the last, so flashing the same message
    // twice in a row still gives the list a new value.
    ++_highlightSeq;
    _highlight = std::make_pair(messageId, _highlightSeq);
    _list->setHighlight(_highlight);
    QPointer<ChatDetailPage> self(this);
    _highlightTimer = scheduler().singleShot(kHighlightClearMs, [self, messageId] {
        // Clears the highlight only while it still belongs to this message; if another one has
        // taken over, that one is left to its own timer.
        if (!self || !self->_highlight || self->_highlight->first != messageId) return;
        self->_highlight.reset();
        self->_list->setHighlight(std::nullopt);
    });
}

} // namespace lirune
