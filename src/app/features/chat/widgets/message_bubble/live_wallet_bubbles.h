#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

namespace lirune {

// A red-packet message: the red packet's card with the freshest state known
// (LiveWalletStatus); a tap opens the red-packet detail sheet, and its
// closing asks the server again.
class LiveRedPacketBubble final : public BubbleKind {
public:
    static constexpr int kCardSpot = 0;
    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
};

// A transfer message: the transfer's card as its sender or receiver sees
// it; a tap opens the transfer detail sheet.
class LiveTransferBubble final : public BubbleKind {
public:
    static constexpr int kCardSpot = 0;
    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
