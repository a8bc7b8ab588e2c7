#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>

namespace lirune {

struct MessageItem;

// What the conversation screen hands the message menu: one callback per
// action it offers for the message. An optional action appears only when its
// callback is set; reply, copy, forward, select and delete always appear.
struct MessageMenuCallbacks {
    std::function<void(const QString &emoji)> onReaction;
    std::function<void()> onReply;
    std::function<void()> onCopy;
    std::function<void()> onForward;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
    std::function<void()> onSelect;
    std::function<void()> onPin;
    std::function<void()> onRecall;
    std::function<void()> onSaveAs;
    std::function<void()> onShowInFolder;
    std::function<void()> onOpenFile;
};

enum class MessageMenuAction { reply, copy, forward, pin, saveAs, showInFolder, openFile, edit, select, recall, remove };

struct MessageMenuItem {
    MessageMenuAction action;
    QString label;
    bool destructive = false;
};

namespace message_menu {

constexpr int kWidth = 220;
constexpr int kAssumedHeight = 320; // the least height the placement reserves
constexpr int kEdgeMargin = 20;
constexpr int kPanelGap = 6;

// The six quick reactions of the reaction bar, in order.
const QStringList &quickReactions();

// The action items of `message`, top to bottom.
QList<MessageMenuItem> visibleItems(const MessageItem &message, bool isPinned, const MessageMenuCallbacks &callbacks);

// Top-left corner of the menu column in a window of `window` size for a
// pointer at `position`. The column keeps 20 px from the right and bottom
// edges, then from the left and top ones; its width counts as the measured
// width but at least the menu's 220 px (the reaction bar is wider), its
// height as the measured height but at least 320 px.
QPoint place(QSize window, QPoint position, QSize measured);

// The callback of an item (empty when the screen gave none).
const std::function<void()> &callbackFor(MessageMenuAction action, const MessageMenuCallbacks &callbacks);

} // namespace message_menu
} // namespace lirune
