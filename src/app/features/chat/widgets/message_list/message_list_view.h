#pragma once

#include "core/services/api/models/chat_type.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_items.h"

#include <QList>
#include <QRegion>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace lirune::ui {
class VirtualListView;
}

namespace lirune {

// The painted message list of the conversation screen: the chat's messages
// newest first, in a reversed list whose newest end sits at the bottom, with
// day dividers, sender groups, centred system and recall notices, a bubble
// row (MessageBubble) for every other message, the arrival of a new
// incoming message, the flash of a highlighted row and selectable rows in
// multi-select mode. No widget exists per message: rows are laid out for the
// width, cached, painted from their layout and hit-tested against it.
//
// Its owner (the conversation screen) feeds it the list and reacts to the
// handlers; the scroll position is read and moved in "offset" terms: the
// distance from the newest end.
class MessageListView final : public QWidget {
public:
    static constexpr int kEdgePadding = 12;    // at the oldest end, and beyond the bottom area at the newest
    static constexpr int kSideMargin = 8;
    static constexpr qint64 kArrivalMs = 220;
    static constexpr qint64 kFlashMs = 1200;
    static constexpr qint64 kCheckMs = 200;
    static constexpr qint64 kLongPressMs = 500;
    // Rows are laid out this far beyond each edge of the view: three wheel
    // notches ahead. A page of older messages that arrives lays out only the
    // few of its rows this close, the others as they come near.
    static constexpr int kLayoutAheadPx = 360;

    struct Handlers {
        // Long press or secondary tap on a bubble: the message menu at the pointer.
        std::function<void(const MessageItem &, QPoint globalPos)> openMenu;
        std::function<void(const MessageItem &)> doubleTap;
        // A tap on the quote inside a bubble of `message`.
        std::function<void(const MessageItem &message)> replyTap;
        // Long press on a sender's avatar (groups and channels).
        std::function<void(const QString &senderId, const QString &senderName)> mention;
        // The call-again icon of a call record (private chats).
        std::function<void(bool video)> callAgain;
        // "重新编辑" under an own recalled text.
        std::function<void(const MessageItem &)> reEdit;
        // A tap on a row while multi-select is on.
        std::function<void(const QString &messageId)> toggleSelection;
        // The scroll position moved (any scroll of the list).
        std::function<void()> scrolled;
        // A press anywhere in the list (before the rows' own reactions).
        std::function<void()> pressed;
    };

    explicit MessageListView(QWidget *parent = nullptr);
    ~MessageListView() override;

    void setHandlers(Handlers handlers);
    void setChatType(ChatType type);
    void setBubbleColors(QRgb outgoing, QRgb incoming);
    void setDark(bool dark);
    bool isDark() const;
    // The chat's messages, newest first. Rows keep their place: new messages
    // at the newest end do not move a view that is scrolled away from it,
    // older pages at the oldest end never move the view.
    void setMessages(const QList<MessageItem> &messages);
    // The same as setMessages(messages) when `messages` is the list shown
    // now with `count` older messages added at its oldest end: only the new
    // rows and the neighbours and quotes they change are made.
    void appendOlderMessages(const QList<MessageItem> &messages, qsizetype count);
    // The list its publisher holds, read where it lies: the view keeps no
    // copy of the items. The publisher changes it in place only by adding
    // older items at the oldest end, hands it in again after every change
    // (`olderAdded` the number of older items added so, as for
    // appendOlderMessages, else 0), and keeps the items of a list it
    // replaces readable until then.
    void followMessages(std::shared_ptr<const MessageItems> messages, qsizetype olderAdded = 0);
    const MessageItems &messages() const;
    // Rows laid out before this is true never animate their arrival.
    void setInitialLoadDone(bool done);
    // The height of what covers the newest end (the bottom area); the list
    // pads its newest end by it plus 12 px.
    void setNewestPadding(int px);
    void setSelection(bool selectionMode, const QSet<QString> &selectedIds);
    // The flash of a row: (message id, flash counter); a new counter for the
    // same message flashes it again from full strength, none ends it.
    void setHighlight(const std::optional<std::pair<QString, int>> &highlight);

    // What lies under the rows (the chat wallpaper), painted by the list into
    // a rectangle of this widget: the list is then opaque, and a scroll step
    // does not paint the widgets beneath it again.
    void setBackdrop(std::function<void(QPainter &, const QRect &)> paint);
    // The part of this widget that opaque widgets lying over it hide now:
    // a scroll step leaves it out, and they are not painted again.
    void setCovered(std::function<QRegion()> covered);

    // ---- scroll position, in distance from the newest end
    qint64 offset() const;
    qint64 maxOffset() const;
    bool isAttached() const;
    void jumpToOffset(qint64 offset);
    // Animates to the offset `target()` (asked again on every frame, as rows
    // measured on the way may move it); `done` runs at the end (not when
    // the list goes away or another scroll animation replaces this one).
    void animateToOffset(std::function<qint64()> target, qint64 durationMs, double (*curve)(double),
                         std::function<void()> done = {});
    bool isAnimatingScroll() const;
    // Whether the message's row is laid out now (in or near the view).
    bool isRowBuilt(const QString &messageId) const;
    // The offset that shows the message's row with its lower edge at
    // `alignment` of the free height above the view's lower edge; none when
    // the message is not in the list.
    std::optional<qint64> offsetToReveal(const QString &messageId, double alignment);

    // ---- inspection (tests, benchmarks)
    ui::VirtualListView *view() const;
    // The message row's rectangle in this widget (empty when not on screen).
    QRect messageRect(const QString &messageId) const;
    // The flash strength of a row now (0 when none).
    double flashValue(const QString &messageId) const;
    // The shown fraction of an arriving row (1 when it is not arriving).
    double arrivalFraction(const QString &messageId) const;
    // Messages whose bubble state exists now.
    int bubbleStateCount() const;
    bool hasBubbleState(const QString &messageId) const;
    bool isTicking() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Rows;
    std::unique_ptr<Rows> _rows;
    ui::VirtualListView *_view = nullptr;
};

} // namespace lirune
