#pragma once

#include "core/ui/animation.h"
#include "shared/widgets/chat_list_icons.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace lirune {

// The things the chat list's "+" button starts.
enum class ChatCreateKind { searchUsers, newGroup, newChannel, scanQr };

struct ChatCreateEntry {
    ChatCreateKind kind;
    ChatListIcon icon;
    QRgb accent;
    QString title;
    QString subtitle;
};

// The four rows of the bottom sheet (mobile layout): user search, new
// group, new channel, QR scan.
QList<ChatCreateEntry> chatCreateSheetEntries();
// The two entries of the desktop menu: new group, new channel.
QList<ChatCreateEntry> chatCreateDesktopEntries();

// The sheet's content: one row per entry; a row closes the sheet with the
// entry's index.
class ChatCreateSheet final : public QWidget {
public:
    explicit ChatCreateSheet(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QRect rowRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<ChatCreateEntry> _entries;
};

// The desktop create menu, anchored under the "+" button on the window's
// overlay layer: 260 px wide, its left edge at the button's right edge less
// its width (never left of 8 px), 8 px below the button. It fades and slides
// in over 140 ms and goes at once; a click beside it only closes it, a click
// on an entry closes it, then runs the entry.
class DesktopCreateMenu final : public QWidget {
public:
    static constexpr int kWidth = 260;
    static constexpr int kRow = 56;
    static constexpr int kPadding = 6;
    static constexpr int kEdge = 8;
    static constexpr qint64 kInMs = 140;

    // The menu's top-left corner for a button at `button` (overlay coordinates).
    static QPoint placeFor(const QRect &button);
    // nullptr when the button or the overlay is missing.
    static DesktopCreateMenu *open(QWidget *button, std::function<void(ChatCreateKind)> onChosen);

    QRect panelRect() const { return _panel; }
    QRect rowRect(int index) const;
    QList<ChatCreateEntry> entries() const { return _entries; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    DesktopCreateMenu(QWidget *host, const QPoint &at, std::function<void(ChatCreateKind)> onChosen);
    void close();
    int rowAt(const QPoint &pos) const;

    QList<ChatCreateEntry> _entries;
    std::function<void(ChatCreateKind)> _onChosen;
    QRect _panel;
    int _hover = -1;
    bool _closed = false;
    ui::Animator _in;
};

} // namespace lirune
