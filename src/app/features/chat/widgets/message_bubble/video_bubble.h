#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/media_picture.h"

namespace lirune {

// A video message: the still in a card shaped by the video's aspect ratio
// (clamped to 0.5 … 2, 16:9 without sizes), a darkening gradient, a round
// play button, the length chip (top left) and the size chip (top right);
// alone it casts a shadow and shows the time inside the picture, with a
// caption the time goes under the caption. A tap opens the video player.
class VideoBubble final : public BubbleKind {
public:
    static constexpr int kCardSpot = 0;
    static constexpr double kMinWidth = 180, kMaxWidth = 280;
    // Press feedback: the card shrinks to 0.95 (at 0.05 per 100 ms) and the
    // play button to 54 px (over 150 ms) while pressed, and back.
    static constexpr double kPressedScale = 0.95;
    static constexpr qint64 kScaleMs = 100;
    static constexpr double kButton = 60, kPressedButton = 54;
    static constexpr qint64 kButtonMs = 150;
    // The card's scale and the play button's side for this message now.
    static double cardScale(BubbleContext &ctx);
    static double buttonSide(BubbleContext &ctx);

    static double aspectRatio(const MessageItem &message);
    // Where the still comes from: "http…" as it stands, another path on the
    // API host; a local path only for the user's own messages.
    static MediaPictureSource stillSource(const MessageItem &message);
    // The width a still is decoded at: twice the shown width, 200 … 560.
    static int stillDecodeWidth(double shownWidth);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    void pressChanged(int spotId, bool down, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
