#pragma once

#include "core/json/timestamp.h"
#include "core/ui/animation.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/message_item.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

class AppContainer;
class MessageListView;

// The long-press preview of a chat (mobile layout): over a blurred and
// darkened copy of the window, a card with the chat's newest 15 messages
// (read from the server, read-only) under a header with the name, presence
// or member count and avatar, and a menu to mark read or unread, pin, mute
// or delete the chat without opening it. A tap on the card opens the chat;
// a tap beside it closes the preview.
class ChatPreviewDialog final : public QWidget {
public:
    static constexpr int kLimit = 15;
    static constexpr qint64 kAnimationMs = 200;
    static constexpr int kMenuWidth = 240;
    static constexpr int kMenuRow = 48;
    static constexpr int kGap = 12;

    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void()> onTogglePin;
        std::function<void()> onToggleMute;
        std::function<void()> onToggleRead;
        std::function<void()> onDelete;
    };

    // "刚刚", "N 分钟前", "N 小时前", "N 天前", then the time of day "HH:mm".
    static QString formatLastSeen(Timestamp lastSeen, Timestamp now);
    // The line under the name, and whether it is the green "在线".
    struct Subtitle {
        QString text;
        bool online = false;
    };
    static Subtitle subtitleOf(const ChatItem &chat, bool isOnline, const std::optional<Timestamp> &lastSeen,
                               Timestamp now);
    // The menu's labels, in order: read, pin, mute, delete.
    static QStringList menuLabels(const ChatItem &chat);

    // Shows the preview on the overlay layer of `context`'s window.
    static ChatPreviewDialog *open(QWidget *context, AppContainer &container, const ChatItem &chat, bool isDark,
                                   Callbacks callbacks);

    const ChatItem &chat() const { return _chat; }
    bool isLoading() const { return _isLoading; }
    // The loaded messages, oldest first (the answer reversed).
    const QList<MessageItem> &messages() const { return _messages; }
    Subtitle subtitle() const;
    bool isClosing() const { return _isClosing; }
    QRect cardRect() const;
    QRect menuRowRect(int index) const;
    MessageListView *messageList() const { return _list; }
    // Runs the closing animation, then removes the preview and runs `then`.
    void closeWithAnimation(std::function<void()> then = {});

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ChatPreviewDialog(QWidget *host, AppContainer &container, const ChatItem &chat, bool isDark, Callbacks callbacks);
    void loadMessages();
    void loadUserStatus();
    void layoutChildren();
    int menuRowAt(const QPoint &pos) const;

    AppContainer &_container;
    ChatItem _chat;
    bool _isDark;
    Callbacks _callbacks;
    QList<MessageItem> _messages;
    bool _isLoading = true;
    QString _myUuid;
    bool _isOnline = false;
    std::optional<Timestamp> _lastSeen;
    bool _isClosing = false;
    ui::Animator _anim;
    QImage _backdrop; // the window behind, blurred
    QImage _pattern;  // the card's pattern at the card's size
    MessageListView *_list = nullptr;
    int _pressedRow = -1;
};

} // namespace lirune
