// The conversation screen's message menu and the actions that change a
// message in place: reply, copy, reaction, recall, pin, edit, select and the
// local delete.
#include "features/chat/pages/chat_detail_page.h"

#include "core/async/scheduler.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/models/chat.h"
#include "core/services/notification_sound_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "features/chat/pages/message_action_decision.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/chat/widgets/message_menu/message_context_menu.h"
#include "features/chat/widgets/message_menu/message_delete_animation.h"
#include "features/chat/widgets/message_menu/pin_confirm_dialog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lirune {

// The error colour is read from the active theme at each call, so a theme change shows in the next
// bar. The coroutines here call this after an await, through a QPointer they have checked first.
void ChatDetailPage::showErrorBar(const QString &text, int durationMs) {
    ui::MessageBarOptions options;
    options.durationMs = durationMs;
    options.background = theme::AppTheme::active().colors.error;
    ui::MessageBar::show(this, text, options);
}

// The cast holds because _menu is given the result of MessageContextMenu::open in
// _showMessageOptions. A menu whose closed() future is ready counts as none, so a new one can open
// before the old widget is gone.
MessageContextMenu *ChatDetailPage::messageMenu() const {
    auto *menu = static_cast<MessageContextMenu *>(_menu.data());
    return menu && !menu->closed().isReady() ? menu : nullptr; // a closed one only waits for its deletion
}

// Entries whose widget was deleted stay in the list as null until the next delete animation clears
// them out, so the list's size would count too many.
int ChatDetailPage::overlayEntryCount() const {
    int n = 0;
    for (const QPointer<QWidget> &e : _overlayEntries) n += e ? 1 : 0;
    return n;
}

// What the menu offers is decided once, on opening, from the message, the chat and the current
// time. A choice the decision forbids leaves its callback unset.
void ChatDetailPage::_showMessageOptions(const MessageItem &message, QPoint globalPos) {
    if (messageMenu() || _isSelectionMode) return;
    const Chat *chat = nullptr;
    // The detail may not exist, may still be loading, or may have loaded without a chat. In these
    // cases decide() gets a null chat.
    if (_detail && _detail->value() && _detail->value()->has_value()) chat = &**_detail->value();
    const MessageActionDecision d = MessageActionDecision::decide(message, _type, chat, scheduler().nowMs());
    const bool pinned = _pinned && _pinned->isPinned(message.id);

    // Every handler is bound to the message as it is now; the page may be
    // gone when the menu runs one.
    QPointer<ChatDetailPage> self(this);
    // The callbacks run after this call has returned, so they need a copy; the reference parameter
    // may be dangling by then.
    const MessageItem m = message;
    // Fits the handlers that return nothing and take just the message. The coroutine handlers take
    // it by value and return a task, so they get lambdas of their own below.
    const auto bind = [self, m](void (ChatDetailPage::*fn)(const MessageItem &)) {
        return [self, m, fn] {
            if (self) (self.data()->*fn)(m);
        };
    };
    MessageMenuCallbacks cb;
    cb.onReaction = [self, m](const QString &emoji) {
        if (self) self->_handleReaction(m, emoji);
    };
    cb.onReply = bind(&ChatDetailPage::_handleReply);
    cb.onCopy = bind(&ChatDetailPage::_handleCopy);
    cb.onForward = [self, m] {
        if (self) self->_showForwardDialog(m);
    };
    cb.onSelect = bind(&ChatDetailPage::_enterSelectionMode);
    cb.onDelete = bind(&ChatDetailPage::_playDeleteAnimation);
    if (d.edit) cb.onEdit = bind(&ChatDetailPage::_handleEdit);
    if (d.pin) {
        // Carries the pin state the menu was opened with, so the choice does what the menu showed
        // even if the pin changes meanwhile.
        cb.onPin = [self, m, pinned] {
            if (self) self->_handleTogglePin(m, pinned);
        };
    }
    if (d.recall) {
        cb.onRecall = [self, m] {
            if (self) self->_handleRecall(m);
        };
    }
    if (d.fileLike) {
        cb.onSaveAs = [self, m] {
            if (self) self->_handleSaveAs(m);
        };
        cb.onShowInFolder = [self, m] {
            if (self) self->_handleShowInFolder(m);
        };
    }
    if (d.openFile) {
        cb.onOpenFile = [self, m] {
            if (self) self->_handleOpenFile(m);
        };
    }
    _menu = MessageContextMenu::open(this, message, pinned, globalPos, std::move(cb));
}

void ChatDetailPage::_handleReply(const MessageItem &message) {
    if (!_composer) return;
    _composer->setReplyingTo(message);
    _composer->field()->setFocus(Qt::OtherFocusReason);
}

void ChatDetailPage::_handleCopy(const MessageItem &message) {
    QString text = message.content;
    // A file message copies its file name; without one, or with an empty one, the content is
    // copied as for other messages.
    if (message.type == MessageItemType::file && message.fileName && !message.fileName->isEmpty())
        text = *message.fileName;
    QGuiApplication::clipboard()->setText(text);
    GlobalHaptics::light();
}

// Message and emoji are taken by value because the coroutine goes on after its caller, and the
// menu callback that held them, may be gone.
QCoro::Task<void> ChatDetailPage::_handleReaction(MessageItem message, QString emoji) {
    GlobalHaptics::light();
    if (!_messages || !_container) co_return;
    const auto &auth = _container->read(authServiceProvider)->state();
    const QString uuid = auth.user ? auth.user->uuid : QString();
    const QString nickname = auth.user ? auth.user->nickname : QString();
    // Picking an emoji toggles it: a heart this user already gave is removed, while a heart given
    // by someone else, or another emoji of the user's own, leads to an add.
    bool mine = false;
    for (const MessageReaction &r : message.reactionList())
        mine = mine || (r.userId == uuid && r.emoji == emoji);
    QPointer<ChatDetailPage> self(this);
    // The shared pointer keeps the notifier alive across the await, even when the page is closed
    // meanwhile; self then tells whether an error can still be shown.
    auto notifier = _messages.shared();
    auto call = mine ? notifier->removeReaction(message.id, emoji) : notifier->addReaction(message.id, emoji, nickname);
    const bool ok = co_await std::move(call);
    if (!ok && self) self->showErrorBar(chat_texts::text(u"operation_failed"), 1000);
}

QCoro::Task<void> ChatDetailPage::_handleRecall(MessageItem message) {
    GlobalHaptics::medium();
    if (!_messages) co_return;
    QPointer<ChatDetailPage> self(this);
    auto notifier = _messages.shared();
    auto call = notifier->revokeMessage(message.id);
    const bool ok = co_await std::move(call);
    if (!ok && self) self->showErrorBar(chat_texts::text(u"chat_recall_failed"), 4000);
}

// Unpinning happens at once, while pinning asks first. Both report success as well as failure,
// unlike the reaction and the recall, which speak up on failure alone.
QCoro::Task<void> ChatDetailPage::_handleTogglePin(MessageItem message, bool pinned) {
    if (!_pinned) co_return;
    QPointer<ChatDetailPage> self(this);
    auto notifier = _pinned.shared();
    if (pinned) {
        auto call = notifier->unpin(message.id);
        const bool ok = co_await std::move(call);
        if (self) self->showSnack(chat_texts::text(ok ? u"chat_unpinned" : u"chat_unpin_failed"));
        co_return;
    }
    // The name in the loaded detail wins over the page's own, which serves until the detail is
    // there or when it has no name.
    QString name = _name;
    if (_detail && _detail->value() && _detail->value()->has_value() && (**_detail->value()).name)
        name = *(**_detail->value()).name;
    auto dialog = showPinConfirmDialog(this, _type == ChatType::private_, name);
    const QVariant answer = co_await dialog;
    // The page may have closed while the dialog was open, so self is tested before anything else.
    // An answer that is not valid counts as a no.
    if (!self || !answer.isValid() || !answer.toBool()) co_return;
    GlobalHaptics::light();
    auto call = notifier->pin(message.id);
    const bool ok = co_await std::move(call);
    if (self) self->showSnack(chat_texts::text(ok ? u"chat_pinned" : u"chat_pin_failed"));
}

void ChatDetailPage::_handleEdit(const MessageItem &message) {
    // Asked again with the present time, because the menu may have stayed open since it decided to
    // offer the edit.
    if (const auto refusal = messageEditRefusal(message, scheduler().nowMs())) {
        ui::MessageBarOptions options;
        options.durationMs = 4000;
        ui::MessageBar::show(this, *refusal, options);
        return;
    }
    if (!_composer) return;
    _composer->startEditing(message);
    _composer->field()->setFocus(Qt::OtherFocusReason);
}

void ChatDetailPage::_enterSelectionMode(const MessageItem &message) {
    _isSelectionMode = true;
    // The id is added once only, so the list can be counted. While the mode is on,
    // _showMessageOptions opens no menu.
    if (!_selectedMessageIds.contains(message.id)) _selectedMessageIds.append(message.id);
    _updateSelection();
}

void ChatDetailPage::_playDeleteAnimation(const MessageItem &message) {
    GlobalHaptics::medium();
    if (ui::OverlayHost *host = ui::OverlayHost::of(this); host && host->widget()) {
        const QWidget *window = host->widget();
        // The callback has to reach the widget, whose address is known once the constructor has
        // returned, so both share a holder that is filled afterwards. The QPointer in it turns
        // null if the widget is destroyed first.
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto *burst = new MessageDeleteAnimation(QPointF(window->width() / 2.0, window->height() / 2.0), [holder] {
            if (*holder) (*holder)->deleteLater();
        });
        *holder = burst;
        // Clears out bursts that have been deleted, so the list does not grow with each deleted
        // message.
        _overlayEntries.removeAll(nullptr);
        _overlayEntries.append(burst);
        host->insert(burst);
    }
    // Does not wait for the animation, and runs also when there is no overlay to play it in.
    _deleteMessageLocally(message.id);
}

void ChatDetailPage::_deleteMessageLocally(const QString &messageId) {
    GlobalHaptics::medium();
    if (!_messages) return;
    auto notifier = _messages.shared();
    // The lambda captures nothing: its closure dies at the end of the statement, while the
    // parameters live in the coroutine until deleteMessage is done.
    [](std::shared_ptr<MessageListNotifier> n, QString id) -> QCoro::Task<void> {
        co_await n->deleteMessage(std::move(id));
    }(notifier, messageId);
}

} // namespace lirune
