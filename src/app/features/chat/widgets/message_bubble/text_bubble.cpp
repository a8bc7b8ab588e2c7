/*
 * Handles messages shown as text and passes the work to one of two bubbles: an emoji one when the
 * content is nothing but one to three emoji, otherwise the ordinary text one. Layout and
 * activation decide by the content, painting by the kind of layout it is given.
 */
#include "features/chat/widgets/message_bubble/text_bubble.h"

#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/pure_emoji.h"

namespace lirune {

namespace {

// Constructed during static initialisation, it hands over a factory for six message types, so the
// other five are also shown through their text content.
const BubbleKinds::Registration textBubbleRegistration(
    {MessageItemType::text, MessageItemType::audio, MessageItemType::gif, MessageItemType::location,
     MessageItemType::poll, MessageItemType::system},
    [] { return std::make_unique<TextBubble>(); });

} // namespace

bool TextBubble::showsEmoji(const MessageItem &message) { return detectPureEmoji(message.content).has_value(); }

std::unique_ptr<BubbleLayout> TextBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const {
    if (showsEmoji(*spec.message)) return _emoji.layout(spec, maxWidth, ctx);
    return _text.layout(spec, maxWidth, ctx);
}

void TextBubble::paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
                       BubbleContext &ctx) const {
    // The layout's type decides, so each painter gets the layout its own bubble made, without
    // examining the text again.
    if (dynamic_cast<const EmojiBubbleLayout *>(&layout)) _emoji.paint(painter, origin, layout, spec, ctx);
    else _text.paint(painter, origin, layout, spec, ctx);
}

void TextBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    // The emoji bubble has no spots of its own.
    if (!showsEmoji(*spec.message)) _text.activate(spotId, spec, ctx);
}

bool TextBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const { return _text.animates(spec, ctx); }

} // namespace lirune
