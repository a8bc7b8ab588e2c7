#include "features/chat/widgets/message_menu/message_menu_model.h"

#include "features/chat/providers/message_item.h"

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
    items.append({MessageMenuAction::reply, QStringLiteral("回复")});
    items.append({MessageMenuAction::copy, QStringLiteral("复制")});
    items.append({MessageMenuAction::forward, QStringLiteral("转发")});
    if (cb.onPin)
        items.append({MessageMenuAction::pin, isPinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶")});
    if (fileLike) {
        items.append({MessageMenuAction::saveAs, QStringLiteral("存储到...")});
        if (cb.onShowInFolder) items.append({MessageMenuAction::showInFolder, QStringLiteral("在文件管理器中显示")});
        if (cb.onOpenFile && message.type == MessageItemType::file)
            items.append({MessageMenuAction::openFile, QStringLiteral("使用默认应用打开")});
    }
    if (message.isMine) items.append({MessageMenuAction::edit, QStringLiteral("编辑")});
    items.append({MessageMenuAction::select, QStringLiteral("选择")});
    if (cb.onRecall) items.append({MessageMenuAction::recall, QStringLiteral("撤回")});
    items.append({MessageMenuAction::remove, QStringLiteral("删除"), true});
    return items;
}

QPoint place(QSize window, QPoint position, int measuredHeight) {
    const int height = std::max(measuredHeight, kAssumedHeight);
    int left = position.x();
    int top = position.y();
    if (left + kWidth > window.width() - kEdgeMargin) left = window.width() - kWidth - kEdgeMargin;
    if (left < kEdgeMargin) left = kEdgeMargin;
    if (top + height > window.height() - kEdgeMargin) top = window.height() - height - kEdgeMargin;
    if (top < kEdgeMargin) top = kEdgeMargin;
    return {left, top};
}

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
