#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

namespace lirune {

// A contact card: a rounded card (at most 260 px, no tail) with the user's
// avatar, name, emoji status, "@user name" and a chevron, a divider, and a
// footer with "联系人名片" and the time. A tap anywhere opens the user's
// profile when the card names a user.
class ContactCardBubble final : public BubbleKind {
public:
    static constexpr int kCardSpot = 0;
    static constexpr double kMaxWidth = 260;
    static constexpr double kAvatarSize = 48;
    // The name shown: "用户" when the card has none (an empty one stays empty).
    static QString displayName(const MessageItem &message);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
