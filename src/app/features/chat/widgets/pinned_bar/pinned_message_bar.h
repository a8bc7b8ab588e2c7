#pragma once

#include "core/async/shared_future.h"
#include "features/chat/providers/message_item.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

class PinnedMessagesNotifier;

// The strip under the conversation screen's top bar that shows one of the
// chat's pinned messages: a segmented indicator, "置顶消息  #n" with the pin's
// preview, and a button that opens the list of every pin. It starts on the
// last pin; a tap jumps to the pin on show and then shows the one before it,
// wrapping round. It takes no room while the chat has no pins.
class PinnedMessageBar final : public QWidget {
public:
    static constexpr int kHeight = 54;

    PinnedMessageBar(std::shared_ptr<PinnedMessagesNotifier> pins, bool canManage,
                     std::function<void(const QString &messageId)> onJumpToMessage, QWidget *parent = nullptr);
    ~PinnedMessageBar() override;

    void setCanManage(bool canManage) { _canManage = canManage; }
    void setDark(bool dark);

    // The segments of the indicator for n pins with the one at i on show:
    // their count (1..4) and the lit one.
    static std::pair<int, int> indicatorSegments(int n, int i);
    // One line for a pinned message, by its kind.
    static QString _previewOf(const MessageItem &message);

    // ---- inspection (tests)
    int shownIndex() const;
    QString title() const;
    QString preview() const;
    QRect actionButtonRect() const;
    // The open sheet with every pin, or nullptr.
    QWidget *pinnedListSheet() const;

    // Opens the sheet with the pins of now.
    void _showPinnedList();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;

private:
    void onPinsChanged();
    const QList<MessageItem> &pins() const;

    std::shared_ptr<PinnedMessagesNotifier> _pins;
    bool _canManage = false;
    bool _dark = false;
    std::function<void(const QString &)> _onJumpToMessage;
    int _currentIndex = -1;
    QMetaObject::Connection _changed;
    QPointer<QWidget> _sheet;
};

} // namespace lirune
