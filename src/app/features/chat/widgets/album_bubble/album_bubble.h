#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

class QDateTime;

namespace lirune {

struct AlbumMediaItem;

// An album message: its first nine pictures and videos in a 264 px grid,
// with the time in a dark pill over the bottom right corner, or, with a
// caption, inside a painted bubble with the caption and time below. The time
// shows at once, also while the album is being sent. A tap on a picture opens
// the album viewer at it; a tap on a video plays it. A text that is not a
// readable album (or an album without items) is drawn as an image bubble.
class AlbumBubble final : public BubbleKind {
public:
    static constexpr int kPictureDecodeWidth = 540;
    static constexpr double kBadgeInset = 6, kBadgeRadius = 12;

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    // Spot ids are the cells' indices.
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;

    // Opens the video player over the window of `context` for a video of an
    // album; nothing when the item has no url.
    static void playVideo(QWidget *context, const AlbumMediaItem &item, bool mine, const QString &senderName,
                          const QDateTime &createdAt);
};

} // namespace lirune
