#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"

namespace lirune {

// A text of one to three emoji drawn large without a bubble: each emoji
// centred in a square box (100 px for one, 80 for two, 64 for three) in a
// font of 0.8 times the side; above them the sender line of others'
// messages in groups (13 px, indented 4), 4 px below them the time row.
// The column keeps to the right for own messages. Never a quote.
class EmojiBubble final : public BubbleKind {
public:
    static constexpr double kSenderFontSize = 13;
    static constexpr double kSenderIndent = 4;
    static constexpr double kTimeGap = 4;
    // The side of each emoji's box for a count of 1 to 3.
    static double boxSide(int count);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

// The layout the emoji bubble made (for the text bubble that hands over to it).
struct EmojiBubbleLayout final : BubbleLayout {
    QStringList clusters;
    double side = 0;
    QRectF emojiRect;
    bool sender = false;
    QRectF senderRect;
    BubbleSenderLine::Laid senderLine;
    BubbleTimeRow::Parts time;
    QPointF timeOrigin;
};

} // namespace lirune
