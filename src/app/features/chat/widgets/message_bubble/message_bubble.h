#pragma once

#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/reaction_chips.h"
#include "shared/widgets/avatar_painter.h"

#include <QColor>
#include <QRectF>
#include <memory>

class QPainter;

namespace lirune {

// One message as one row of a message list: the bubble of the message's kind
// at the right edge for own messages and at the left edge for the others', an
// avatar column for other people's messages in groups and channels (the
// avatar on the last row of a sender group, an empty 32 px space above it),
// and the reaction chips under the bubble. A value: the list lays it out for
// a width, paints it from that layout and hit-tests the same layout.
//
// System notices and recalled messages never reach it; they are drawn by
// the list itself.
class MessageBubble {
public:
    static constexpr double kSidePadding = 8;
    static constexpr double kGroupGap = 8; // above the first and below the last row of a group
    static constexpr double kInGroupGap = 2;
    static constexpr double kAvatarSize = 32;
    static constexpr double kAvatarGap = 8;

    MessageItem message;
    bool isFirstInGroup = true;
    bool isLastInGroup = true;
    bool showSender = false;
    BubbleCallbacks callbacks;
    QColor outgoingColor = QColor::fromRgba(0xFFEFFEDD);
    QColor incomingColor = QColor::fromRgba(0xFFFFFFFF);
    BubbleQuote quote;

    bool showsAvatarColumn() const { return showSender && !message.isMine; }
    // The spec a kind reads (valid while this row lives).
    BubbleSpec spec(bool dark) const;
    AvatarSpec senderAvatar() const;

    struct Layout {
        QSizeF size;
        QRectF avatar;  // the sender's avatar; empty when none is drawn
        AvatarSpec avatarSpec;         // with the avatar: what it shows,
        QString avatarInitial;         // and its placeholder until the picture is ready
        AvatarGradient avatarGradient;
        QRectF column;  // the bubble column: bubble and chips, the gesture area
        QRectF bubble;  // the kind's box
        QRectF chips;   // the reactions; empty without reactions
        ReactionChips::Layout chipsLayout;
        std::shared_ptr<const BubbleLayout> kind;
    };
    // The row for a list `width` wide in a window `screenWidth` wide (the
    // bubble column takes at most 70 % of the window beside an avatar column,
    // 75 % otherwise).
    Layout layout(double width, double screenWidth, bool dark, BubbleContext &ctx) const;
    void paint(QPainter &painter, const QPointF &origin, const Layout &layout, bool dark, BubbleContext &ctx) const;
    bool animates(bool dark, BubbleContext &ctx) const;

    // What lies under a point of the row.
    struct Hit {
        enum class Target { none, avatar, column, spot };
        Target target = Target::none;
        BubbleSpot spot; // for Target::spot
    };
    static Hit hitTest(const Layout &layout, const QPointF &pos);
    // A tap: a spot acts (quote, sender line, the kind's own spots); the
    // avatar opens the sender's profile. False when the tap meant nothing.
    bool tap(const Hit &hit, bool dark, BubbleContext &ctx) const;
    // A press on one of the kind's own spots began (`down`) or ended.
    void pressChanged(const Hit &hit, bool down, bool dark, BubbleContext &ctx) const;
    // A long press on the avatar: a medium haptic tap, then onMention.
    bool longPressAvatar() const;
};

} // namespace lirune
