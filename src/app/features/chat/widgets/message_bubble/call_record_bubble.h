#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

namespace lirune {

// What the server's text of a call record says.
struct CallContent {
    std::optional<QString> duration; // "mm:ss" (minutes not limited to two digits) when read
    bool missed = false;             // declined, cancelled, busy, unanswered or of length zero
    QString label;                   // the line the bubble shows
};

// Reads a call record's text; the first rule that matches decides (the
// labels of own and others' records differ for declined and unanswered calls).
CallContent parseCallContent(const QString &text, bool isMine);

// A call record: the label, under it a direction arrow (red when missed,
// green otherwise) and the time with the call's length, and a call-again
// icon (telephone or video camera) that calls onCallAgain when set. No
// sender line, quote, edited label or status icon.
class CallRecordBubble final : public BubbleKind {
public:
    static constexpr int kCallAgainSpot = 0;
    static constexpr double kMaxWidth = 280;
    static constexpr QRgb kMissedColor = 0xFFFF3B30;
    static constexpr QRgb kAnsweredColor = 0xFF34C759;
    static constexpr QRgb kCallAgainColor = 0xFF1E9AFE;
    static bool isVideo(const QString &text);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
