// The conversation screen's forwarding and multi-select: the forward sheets,
// the selection bar's actions and the top toast.
#include "features/chat/pages/chat_detail_page.h"

#include "core/services/notification_sound_service.h"
#include "core/ui/overlay_host.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/chat/widgets/message_menu/chat_selection_bar.h"
#include "features/chat/widgets/message_menu/delete_selected_dialog.h"
#include "features/chat/widgets/message_menu/forward_sheet.h"
#include "features/chat/widgets/message_menu/top_toast.h"

#include <QStringList>

namespace lirune {

namespace {
constexpr double kForwardOneSheetHeight = 0.7;
constexpr double kForwardManySheetHeight = 0.6;
} // namespace

ChatSelectionBar *ChatDetailPage::selectionBar() const { return _selectionBar; }

// Pushes the selection fields out to the list, the bar and the input area. It only reads those
// fields, so a caller changes them first and calls this afterwards.
void ChatDetailPage::_updateSelection() {
    _list->setSelection(_isSelectionMode, QSet<QString>(_selectedMessageIds.begin(), _selectedMessageIds.end()));
    _selectionBar->setCount(int(_selectedMessageIds.size()));
    _updateInputArea();
}

void ChatDetailPage::_exitSelectionMode() {
    _isSelectionMode = false;
    _selectedMessageIds.clear();
    _updateSelection();
}

// Takes the message by value so that it lives in the coroutine while the sheet is open. The page
// may be destroyed in that time, hence the guarded pointer.
QCoro::Task<void> ChatDetailPage::_showForwardDialog(MessageItem message) {
    QPointer<ChatDetailPage> self(this);
    auto sheet = ForwardSheet::show(this, chat_texts::text(u"chat_forward_to"), _chatId, _chatList, kForwardOneSheetHeight);
    const QVariant answer = co_await sheet;
    const QStringList row = answer.toStringList();
    // A usable answer is exactly two strings, the target chat's id and its name. An invalid answer
    // converts to an empty list and ends here.
    if (!self || row.size() != 2) co_return;
    auto forwarding = self->_forwardMessageTo(std::move(message), row[0], row[1]);
    co_await std::move(forwarding);
}

QCoro::Task<void> ChatDetailPage::_forwardMessageTo(MessageItem message, QString targetChatId, QString targetName) {
    if (!_messages) co_return;
    QPointer<ChatDetailPage> self(this);
    auto notifier = _messages.shared();
    auto call = notifier->forwardMessage(message.id, targetChatId);
    const bool ok = co_await std::move(call);
    // If the page has gone, only the notice is skipped; the forward has already run.
    if (!self) co_return;
    if (ok) self->_showTopToast(chat_texts::text(u"chat_forwarded_to").arg(targetName));
    else self->showErrorBar(chat_texts::text(u"chat_forward_failed"), 4000);
}

QCoro::Task<void> ChatDetailPage::_deleteSelectedMessages() {
    if (_selectedMessageIds.isEmpty() || !_messages) co_return;
    QPointer<ChatDetailPage> self(this);
    auto dialog = showDeleteSelectedDialog(this, int(_selectedMessageIds.size()));
    const QVariant answer = co_await dialog;
    if (!self || !answer.isValid() || !answer.toBool()) co_return;
    GlobalHaptics::medium();
    // Copied before _exitSelectionMode clears the member; without the copy the loop below would
    // have nothing to delete.
    const QList<QString> ids = _selectedMessageIds; // in the order they were selected
    _exitSelectionMode();
    auto notifier = _messages.shared();
    // From here on the loop uses only locals, so closing the page between two deletions neither
    // stops it nor leaves it with a dangling pointer.
    for (const QString &id : ids) {
        auto call = notifier->deleteMessage(id);
        co_await std::move(call);
    }
}

void ChatDetailPage::_forwardSelectedMessages() {
    if (_selectedMessageIds.isEmpty() || !_messages) return;
    QList<MessageItem> chosen;
    // Walking the loaded messages gives their list order whatever the order of selection, and
    // skips a selected id that is no longer loaded.
    for (const MessageItem &m : _messages->state())
        if (_selectedMessageIds.contains(m.id)) chosen.append(m);
    if (chosen.isEmpty()) return;
    _showForwardDialogForMultiple(std::move(chosen));
}

QCoro::Task<void> ChatDetailPage::_showForwardDialogForMultiple(QList<MessageItem> messages) {
    QPointer<ChatDetailPage> self(this);
    auto sheet = ForwardSheet::show(this, chat_texts::count(u"chat_forward_messages_to", messages.size()), _chatId, _chatList,
                                    kForwardManySheetHeight);
    const QVariant answer = co_await sheet;
    const QStringList row = answer.toStringList();
    // The page and its messages are both checked again, since either can change while the sheet is
    // open.
    if (!self || row.size() != 2 || !self->_messages) co_return;
    // In the order they were sent (the list holds them newest first), one
    // after the other, so the target chat shows them as they stood; the
    // selection stays while they run.
    auto notifier = self->_messages.shared();
    int sent = 0;
    // A list holding C, B, A, newest first, is forwarded as A, B, C.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const MessageItem &m = *it;
        auto call = notifier->forwardMessage(m.id, row[0]);
        if (co_await std::move(call)) ++sent;
    }
    if (!self) co_return;
    // Counts only the forwards that succeeded: three chosen with one failure reports 2.
    self->_showTopToast(chat_texts::count(u"chat_forwarded_messages_to", sent).arg(row[1]));
    self->_exitSelectionMode();
}

void ChatDetailPage::_showTopToast(const QString &text) {
    ui::OverlayHost *host = ui::OverlayHost::of(this);
    if (!host) return;
    // The callback needs the toast's pointer, which does not exist until the constructor returns,
    // so both share a holder that is filled afterwards. It turns null once the toast is destroyed,
    // and a late callback then does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *toast = new TopToast(text, _dark, [holder] {
        // Deletion waits for the event loop, so the toast is not destroyed while its own callback
        // is still running.
        if (*holder) (*holder)->deleteLater();
    });
    *holder = toast;
    // Entries that have become null are dropped before the new one is added.
    _overlayEntries.removeAll(nullptr);
    _overlayEntries.append(toast);
    host->insert(toast);
}

} // namespace lirune
