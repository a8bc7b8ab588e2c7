#pragma once

#include "features/chat/widgets/chat_list/swipe_action.h"
#include "shared/widgets/chat_list_icons.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace lirune {

struct ChatItem;

// The right-click menu of a desktop chat row, on the window's overlay layer:
// read, pin and mute, a divider, then delete. Choosing an entry closes the
// menu and reports its action; a click beside it or Escape closes it and
// reports nothing.
class ChatRowMenu final : public QWidget {
public:
    static constexpr int kWidth = 200;
    static constexpr int kEntryHeight = 48;
    static constexpr int kDividerHeight = 16;
    static constexpr int kPadding = 6;
    static constexpr int kRadius = 12;

    struct Entry {
        QString label;
        ChatListIcon icon;
        QRgb color;
        SwipeAction action;
    };
    static QList<Entry> entries(const ChatItem &chat);

    // Opens the menu with its top-left corner at `globalPos` (moved inward at
    // the window's edges); nullptr when `context` has no overlay layer.
    static ChatRowMenu *open(QWidget *context, const QPoint &globalPos, const ChatItem &chat,
                             std::function<void(SwipeAction)> onChosen);

    QRect panelRect() const { return _panel; }
    QList<Entry> shownEntries() const { return _entries; }
    // The entry's rectangle in this widget's coordinates.
    QRect entryRect(int index) const;
    void choose(int index);
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ChatRowMenu(QWidget *host, QList<Entry> entries, std::function<void(SwipeAction)> onChosen);
    int entryAt(const QPoint &pos) const;

    QList<Entry> _entries;
    std::function<void(SwipeAction)> _onChosen;
    QRect _panel;
    int _hover = -1;
    int _pressed = -1;
    bool _closed = false;
};

} // namespace lirune
