#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/media_picture.h"

namespace lirune {

// The text a plain bubble shows for a message: the content of the kinds
// that are text, a bracketed label for the others ("[图片]", "[文件] a.pdf").
QString bubblePreviewText(const MessageItem &message);

// The bubble of every kind that has no kind of its own: a painted bubble with
// the sender line (first row of a group, when shown), the quote, the preview
// text and the time row at its bottom right.
//
// With links on (the text bubble), every web address of the text is drawn in
// blue, underlined, and is a spot of its own (id = its index among the
// text's addresses) that opens it; the rest of the bubble keeps the row's
// gestures.
class PlainBubble final : public BubbleKind {
public:
    static constexpr double kFontSize = 17;
    static constexpr double kLineHeight = 1.4;
    static constexpr double kLetterSpacing = -0.3;
    static constexpr QRgb kLinkColor = 0xFF2196F3;

    static constexpr double kQuoteThumb = 32;

    explicit PlainBubble(bool withLinks = false) : _withLinks(withLinks) {}

    // The quote a bubble shows: the sender, the line the reply preview's
    // table gives for the quoted kind (the carried text as it stands when the
    // quoted message is not loaded) and the 32 px thumbnail's source (none
    // when no thumbnail shows).
    struct ShownQuote {
        QString sender;
        QString line;
        MediaPictureSource thumbnail;
    };
    static ShownQuote shownQuote(const BubbleSpec &spec);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;

private:
    bool _withLinks;
};

} // namespace lirune
