#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

namespace lirune {

// A file message: an icon tile coloured by the file's kind, the name (two
// lines at most), and a line with the download percentage while it runs,
// the size, the time and the status. A tap downloads the file or opens it
// (FileBubbleDownload).
class FileBubble final : public BubbleKind {
public:
    static constexpr int kBubbleSpot = 0;
    static constexpr double kMaxWidth = 260;
    static constexpr double kPadding = 12;
    static constexpr double kTile = 48;
    static constexpr double kTileGap = 12;
    static constexpr double kNameSize = 15;
    static constexpr double kInfoSize = 12;

    // The name shown: the file name, or "文件" without one.
    static QString shownName(const MessageItem &message);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
