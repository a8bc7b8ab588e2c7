#pragma once

#include "core/async/shared_future.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_menu/message_menu_model.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

namespace lirune {

namespace ui {
class Animator;
}

// The message menu: a layer over the whole window (on its overlay host)
// holding, at the pointer, the reaction bar and under it the message's
// action items. Opening fades the layer in, grows the column from 80 % with a
// slight overshoot and blurs the window behind it; the blurred picture is
// made once when the menu opens and only faded in and out afterwards.
//
// A quick reaction is handed on at once and the menu closes; an item closes
// the menu first and runs its callback once the layer is gone; a click
// beside the panels (or Escape) closes it with nothing chosen. No event loop
// is nested: `closed()` completes when the layer has been removed.
class MessageContextMenu final : public QWidget {
public:
    static constexpr qint64 kOpenMs = 250;
    static constexpr qint64 kPanelMs = 300;
    static constexpr double kMaxBlur = 15.0;
    static constexpr int kReactionCell = 32;
    static constexpr int kReactionPadding = 8;
    static constexpr int kItemHeight = 44;
    static constexpr int kMenuPadding = 6;

    // Opens the menu on the overlay host of `context`'s window; `position`
    // is the pointer in global coordinates. Nullptr without a host.
    static MessageContextMenu *open(QWidget *context, const MessageItem &message, bool isPinned, QPoint globalPosition,
                                    MessageMenuCallbacks callbacks);
    ~MessageContextMenu() override;

    SharedFuture<bool> closed() const { return _closed.future(); }
    // Closes the menu (reversing the panel animation first when its flag is
    // set), then runs `after`.
    void _dismiss(std::function<void()> after = {});

    // ---- inspection (tests)
    const QList<MessageMenuItem> &items() const { return _items; }
    // The column at its full size, in this layer's coordinates.
    QRect columnRect() const { return QRect(_topLeft, _columnSize); }
    QRect reactionRect(int index) const;
    QRect plusRect() const;
    QRect itemRect(int index) const;
    int dividerCount() const { return std::max(0, int(_items.size()) - 1); }
    bool showEmojiPanel() const { return _showEmojiPanel; }
    double openValue() const;
    double panelValue() const;
    double blurRadius() const;
    bool isDismissing() const { return _dismissing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MessageContextMenu(const MessageItem &message, bool isPinned, QPoint position, MessageMenuCallbacks callbacks,
                       QPixmap behind);
    // What lies under a point: -1 none, 0..5 a reaction, 6 "+", 100 + i item i,
    // 99 the panels' background.
    int targetAt(QPoint pos) const;
    void _handleReaction(const QString &emoji);
    void _toggleEmojiPanel();
    void _handleAction(MessageMenuAction action);
    void layoutColumn();
    void paintColumn(QPainter &p) const;
    void finishDismiss();

    MessageItem _message;
    bool _isPinned = false;
    QPoint _position;
    MessageMenuCallbacks _callbacks;
    QList<MessageMenuItem> _items;
    QPixmap _behind;      // the window under the layer, blurred once at open
    QPixmap _columnCache; // the panels at full size; dropped when the hover moves
    QPoint _topLeft;
    QSize _columnSize;
    int _hover = -1;
    int _pressed = -1;
    bool _showEmojiPanel = false;
    bool _dismissing = false;
    bool _dark = false;
    std::function<void()> _after;
    std::unique_ptr<ui::Animator> _animController;
    std::unique_ptr<ui::Animator> _panelAnimController;
    Completer<bool> _closed;
};

} // namespace lirune
