#pragma once

#include "features/chat/providers/message_item_type.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

class QPainter;
class QWidget;

namespace lirune {

struct AvatarSpec;
struct MessageItem;

// The quoted message as the row's owner has it at hand; all empty when the
// quoted message is not among the loaded ones (the bubble then falls back to
// the quote the message carries).
struct BubbleQuote {
    std::optional<MessageItemType> type;
    std::optional<QString> thumbnail;
    bool thumbnailIsOwnFile = false; // the signed-in user's own local copy
    std::optional<QString> fileName;
    std::optional<QString> content;
    std::optional<QString> senderName;
};

// What the row's owner does on the row's gestures; an empty one means no reaction.
struct BubbleCallbacks {
    std::function<void(QPoint globalPos)> onLongPress;
    std::function<void(QPoint globalPos)> onSecondaryTap;
    std::function<void()> onDoubleTap;
    std::function<void()> onReplyTap;
    std::function<void(QString senderId, QString senderName)> onMention;
    std::function<void(bool video)> onCallAgain;
};

// Everything one bubble is drawn from: the message, its place in its sender
// group, whether the sender is shown, its colours and the quote. Valid for
// one layout or paint call.
struct BubbleSpec {
    const MessageItem *message = nullptr;
    bool isFirstInGroup = true;
    bool isLastInGroup = true;
    bool showSender = false;
    BubbleTone tone;
    bool dark = false;
    BubbleQuote quote;
    const BubbleCallbacks *callbacks = nullptr; // never null while the row is shown
};

// A place in a bubble that takes taps (a link, a picture, the quote, a
// button), in the bubble box's coordinates. Ids of 0 and above belong to the
// kind; the row handles the negative ones itself.
struct BubbleSpot {
    static constexpr int kSenderLine = -2; // opens the sender's profile
    static constexpr int kQuote = -3;      // calls onReplyTap
    int id = 0;
    QRectF rect;
    Qt::CursorShape cursor = Qt::PointingHandCursor;
};

// What a kind computed for one width. Kinds keep their own measured pieces
// (text layouts, picture sizes) in a subclass.
struct BubbleLayout {
    virtual ~BubbleLayout() = default;
    QSizeF size; // the bubble's box; a tail may reach outside it
    QList<BubbleSpot> spots;
    // The spot under a point of the box, or nullptr.
    const BubbleSpot *spotAt(const QPointF &pos) const {
        for (const BubbleSpot &s : spots)
            if (s.rect.contains(pos)) return &s;
        return nullptr;
    }
};

// State of one message's bubble that lives while its row is in or near the
// view: picture loads, playback, downloads, timers. The list removes it when
// the row leaves the margin (or the message leaves the list), so a row that
// is gone never runs anything: a kind stops its work in the destructor.
class BubbleState {
public:
    virtual ~BubbleState() = default;
};

// How a bubble reaches the list that shows it.
class BubbleContext {
public:
    virtual ~BubbleContext() = default;

    // The state of type T of this message, made on first use.
    template <class T>
    T &state() {
        std::unique_ptr<BubbleState> &slot = stateSlot(std::type_index(typeid(T)));
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T &>(*slot);
    }
    // Ask for a new paint, or a new layout (the size may have changed), of
    // this row. The functions may be kept and called later: once the row is
    // gone they do nothing.
    virtual std::function<void()> repaintLater() = 0;
    virtual std::function<void()> relayoutLater() = 0;
    // The picture of an avatar when it is ready; otherwise a null image, and
    // the row is painted again once it is.
    virtual QImage avatarPicture(const AvatarSpec &spec) = 0;
    // The list: parent of viewers and menus, source of the pixel ratio.
    virtual QWidget *widget() const = 0;

protected:
    virtual std::unique_ptr<BubbleState> &stateSlot(std::type_index type) = 0;
};

// One kind of bubble: lays a message out for a width and paints it from that
// layout; taps on its spots come back through activate(). Kinds are
// stateless (per-message state lives in BubbleContext::state) and registered
// by message type (BubbleKinds).
class BubbleKind {
public:
    virtual ~BubbleKind() = default;
    // The bubble's box and spots for at most `maxWidth`.
    virtual std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const = 0;
    // Paints the bubble with its box's top-left corner at `origin`.
    virtual void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
                       BubbleContext &ctx) const = 0;
    // A tap on one of the kind's own spots (id 0 and above).
    virtual void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
        Q_UNUSED(spotId)
        Q_UNUSED(spec)
        Q_UNUSED(ctx)
    }
    // A button went down on one of the kind's own spots (`down`), or that
    // press ended: released or cancelled. The tap itself comes to activate().
    virtual void pressChanged(int spotId, bool down, const BubbleSpec &spec, BubbleContext &ctx) const {
        Q_UNUSED(spotId)
        Q_UNUSED(down)
        Q_UNUSED(spec)
        Q_UNUSED(ctx)
    }
    // Whether the bubble needs a new frame on every tick now (a spinner,
    // playback, a shimmer); the list repaints it while this holds. Only its
    // state or an own message being sent moves a bubble: the list asks only
    // bubbles that hold state or whose own message is being sent.
    virtual bool animates(const BubbleSpec &spec, BubbleContext &ctx) const {
        Q_UNUSED(spec)
        Q_UNUSED(ctx)
        return false;
    }
};

// The kinds by message type. A kind registers itself from its own file:
//   static const BubbleKinds::Registration textBubbleRegistration(
//       {MessageItemType::text, MessageItemType::audio}, [] { return std::make_unique<TextBubble>(); });
// A type without a kind of its own is drawn by the plain bubble.
class BubbleKinds {
public:
    using Factory = std::function<std::unique_ptr<BubbleKind>()>;
    struct Registration {
        Registration(std::initializer_list<MessageItemType> types, const Factory &factory);
    };
    static void add(std::initializer_list<MessageItemType> types, std::shared_ptr<const BubbleKind> kind);
    static const BubbleKind &forType(MessageItemType type);
    // Whether a kind of its own is registered for the type.
    static bool hasOwnKind(MessageItemType type);
};

} // namespace lirune
