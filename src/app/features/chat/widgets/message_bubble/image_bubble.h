#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

namespace lirune {

// The picture of an image message at the size its dimensions give: a bare
// rounded picture with the time over a shaded strip at its bottom, or, with a
// caption, a painted bubble with the picture on top and the caption below.
// A tap on the picture opens the image viewer.
class ImageBubble final : public BubbleKind {
public:
    static constexpr int kPictureSpot = 0;

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

// A sticker: its picture in a 150 px square without bubble, clip or tap,
// and the time row 4 px below; kept to the right for own messages.
class StickerBubble final : public BubbleKind {
public:
    static constexpr double kSide = 150;
    static constexpr double kTimeGap = 4;

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
