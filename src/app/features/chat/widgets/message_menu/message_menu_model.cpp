/*
 * Decides what the message menu offers, where it opens and what each choice runs, with no widget
 * of its own. visibleItems turns a message and the callbacks that are set into an ordered list.
 * The action stored in each item is later the key that callbackFor maps back to a function in the
 * same struct. place works apart from both, on sizes and the pointer position alone.
 */
#include "features/chat/widgets/message_menu/message_menu_model.h"

#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"

#include <algorithm>

namespace lirune::message_menu {

const QStringList &quickReactions() {
    static const QStringList reactions{
        QStringLiteral("👍"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("😂"),
        QStringLiteral("😮"), QStringLiteral("😢"), QStringLiteral("🙏"),
    };
    return reactions;
}

QList<MessageMenuItem> visibleItems(const MessageItem &message, bool isPinned, const MessageMenuCallbacks &cb) {
    const bool fileLike = message.type == MessageItemType::image || message.type == MessageItemType::video ||
                          message.type == MessageItemType::file || message.type == MessageItemType::voice;
    QList<MessageMenuItem> items;
    items.append({MessageMenuAction::reply, chat_texts::text(u"reply")});
    items.append({MessageMenuAction::copy, chat_texts::text(u"copy")});
    items.append({MessageMenuAction::forward, chat_texts::text(u"forward")});
    if (cb.onPin)
        items.append({MessageMenuAction::pin, chat_texts::text(isPinned ? u"unpin" : u"pin")});
    if (fileLike) {
        // Save-as depends on the message type alone, and edit below on isMine alone. Neither looks
        // at its callback, so callbackFor can return an empty function for a listed item; test it
        // before calling.
        items.append({MessageMenuAction::saveAs, chat_texts::text(u"chat_save_as")});
        if (cb.onShowInFolder) items.append({MessageMenuAction::showInFolder, chat_texts::text(u"chat_show_in_folder")});
        if (cb.onOpenFile && message.type == MessageItemType::file)
            items.append({MessageMenuAction::openFile, chat_texts::text(u"chat_open_with_default_app")});
    }
    if (message.isMine) items.append({MessageMenuAction::edit, chat_texts::text(u"edit")});
    items.append({MessageMenuAction::select, chat_texts::text(u"chat_select")});
    if (cb.onRecall) items.append({MessageMenuAction::recall, chat_texts::text(u"chat_recall")});
    items.append({MessageMenuAction::remove, chat_texts::text(u"delete"), true});
    return items;
}

QPoint place(QSize window, QPoint position, QSize measured) {
    const int width = std::max(measured.width(), kWidth);
    const int height = std::max(measured.height(), kAssumedHeight);
    int left = position.x();
    int top = position.y();
    // The left and top checks come last so that they win when the column does not fit. At x 700 in
    // an 800 px wide window, a 220 px column would end at 920, past 780, so left becomes 560. In a
    // window 300 px high, top first becomes 300 - 320 - 20 = -40 and is then raised to 20.
    if (left + width > window.width() - kEdgeMargin) left = window.width() - width - kEdgeMargin;
    if (left < kEdgeMargin) left = kEdgeMargin;
    if (top + height > window.height() - kEdgeMargin) top = window.height() - height - kEdgeMargin;
    if (top < kEdgeMargin) top = kEdgeMargin;
    return {left, top};
}

// The result refers into `cb`, so it is valid only while that struct lives.
const std::function<void()> &callbackFor(MessageMenuAction action, const MessageMenuCallbacks &cb) {
    switch (action) {
    case MessageMenuAction::reply: return cb.onReply;
    case MessageMenuAction::copy: return cb.onCopy;
    case MessageMenuAction::forward: return cb.onForward;
    case MessageMenuAction::pin: return cb.onPin;
    case MessageMenuAction::saveAs: return cb.onSaveAs;
    case MessageMenuAction::showInFolder: return cb.onShowInFolder;
    case MessageMenuAction::openFile: return cb.onOpenFile;
    case MessageMenuAction::edit: return cb.onEdit;
    case MessageMenuAction::select: return cb.onSelect;
    case MessageMenuAction::recall: return cb.onRecall;
    case MessageMenuAction::remove: return cb.onDelete;
    }
    return cb.onReply;
}

} // namespace lirune::message_menu
