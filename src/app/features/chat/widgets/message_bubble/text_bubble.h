#pragma once

#include "features/chat/widgets/message_bubble/emoji_bubble.h"
#include "features/chat/widgets/message_bubble/plain_bubble.h"

namespace lirune {

// The bubble of text messages and of the kinds shown as their raw text
// (audio, GIF, location, poll, system): one to three emoji alone are drawn
// large by the emoji bubble; anything else is a painted text bubble whose
// web addresses take taps.
class TextBubble final : public BubbleKind {
public:
    // Whether the message is drawn as large emoji.
    static bool showsEmoji(const MessageItem &message);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;

private:
    PlainBubble _text{true};
    EmojiBubble _emoji;
};

} // namespace lirune
