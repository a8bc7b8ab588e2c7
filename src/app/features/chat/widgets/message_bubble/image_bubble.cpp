/*
 * Lays out and paints image and sticker messages, and opens the viewer for a tapped image. Layout
 * works from the message alone and records rectangles relative to the bubble's origin; painting
 * moves them to the origin and asks the row's picture state for pixels. That state is given a
 * repaint callback, so a row can first show a placeholder and be painted again later. An image
 * without a caption carries its time on a shaded strip, while one with a caption hands the time to
 * the caption.
 */
#include "features/chat/widgets/message_bubble/image_bubble.h"

#include "core/async/scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "shared/widgets/image_preview_page.h"
#include "features/chat/widgets/message_bubble/media_caption.h"
#include "features/chat/widgets/message_bubble/media_picture.h"
#include "features/chat/widgets/message_bubble/status_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace lirune {

namespace {

// These objects register their kinds while they are constructed at program start; the factory
// makes the bubble object.
const BubbleKinds::Registration imageBubbleRegistration({MessageItemType::image},
                                                        [] { return std::make_unique<ImageBubble>(); });
const BubbleKinds::Registration stickerBubbleRegistration({MessageItemType::sticker},
                                                          [] { return std::make_unique<StickerBubble>(); });

constexpr double kStripTimeRight = 8, kStripTimeBottom = 6, kStripShade = 20;

// Made by ImageBubble::layout and read back in its paint; `caption` is filled only when
// `captioned` is set.
struct ImageBubbleLayout final : BubbleLayout {
    QRectF picture;
    bool captioned = false;
    MediaCaption::Layout caption;
    BubbleTimeRow::Parts time; // over the picture, without a caption
};

struct StickerBubbleLayout final : BubbleLayout {
    QRectF picture;
    BubbleTimeRow::Parts time;
    QPointF timeOrigin;
};

// Asks the message's picture at the width it is shown at.
BubblePicture &requestBubblePicture(const MessageItem &m, double shownWidth, BubbleContext &ctx) {
    // The state belongs to the row, so repeated paints reach the same picture.
    BubblePicture &picture = ctx.state<BubblePicture>();
    const double dpr = ctx.widget() ? ctx.widget()->devicePixelRatioF() : 1.0;
    picture.request(mediaPictureSource(m), pictureDecodeWidth(shownWidth, dpr), ctx.repaintLater());
    return picture;
}

// The pixel ratio of what is painted on (a list, or a grab of it).
double paintedPixelRatio(const QPainter &p, BubbleContext &ctx) {
    // The device comes before the widget, because a grab can have another pixel ratio than the
    // screen.
    if (p.device()) return p.device()->devicePixelRatioF();
    return ctx.widget() ? ctx.widget()->devicePixelRatioF() : 1.0;
}

// The height of the strip under the time over an uncaptioned picture.
double imageStripHeight(const BubbleTimeRow::Parts &time) {
    // From the top: 20 px of shade above the time, the time row, then 6 px below it. A 14 px time
    // row makes a 40 px strip.
    return kStripShade + BubbleTimeRow::size(time).height() + kStripTimeBottom;
}

// Other people's messages never count as animated through their status.
bool ownSpinnerTurns(const MessageItem &m) { return m.isMine && StatusIcon::animates(m.status); }

} // namespace

std::unique_ptr<BubbleLayout> ImageBubble::layout(const BubbleSpec &spec, double, BubbleContext &) const {
    auto l = std::make_unique<ImageBubbleLayout>();
    const MessageItem &m = *spec.message;
    // The size comes from the message and not from the loaded picture, so the row keeps its height
    // when the picture arrives.
    const QSizeF size = imageBubbleSize(m);
    l->picture = QRectF(QPointF(0, 0), size);
    l->spots.append({kPictureSpot, l->picture});
    // A caption of nothing but white space counts as none.
    const QString caption = m.content.trimmed();
    l->captioned = !caption.isEmpty();
    l->time = BubbleTimeRow::of(m, l->captioned);
    if (l->captioned) {
        l->caption = MediaCaption::layout(caption, l->time, size.width());
        // Rounded up to a whole pixel so that the caption's last fraction still fits.
        l->size = QSizeF(size.width(), std::ceil(size.height() + l->caption.height));
    } else {
        l->size = size;
    }
    return l;
}

void ImageBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &ctx) const {
    // The cast holds only for a layout made by this class's own layout().
    const auto &l = static_cast<const ImageBubbleLayout &>(base);
    const MessageItem &m = *spec.message;
    const QRectF box = l.picture.translated(origin);
    BubbleCorners corners = bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup);
    // Square at the bottom, where the caption continues the bubble.
    if (l.captioned) corners.bottomLeft = corners.bottomRight = 0;
    // The picture comes ready for this box: rounded, with the time's strip
    // shaded, at the screen's pixels, so painting it is one copy.
    PictureFrame frame;
    frame.box = l.picture.size();
    frame.corners = corners;
    frame.dpr = paintedPixelRatio(p, ctx);
    frame.cover = imageBubbleCovers(m);
    frame.shade = l.captioned ? 0 : imageStripHeight(l.time);
    BubblePicture &picture = ctx.state<BubblePicture>();
    // Asked on each paint with the current box, corners and pixel ratio, so a change in any of
    // them reaches the picture state.
    picture.requestFramed(mediaPictureSource(m), pictureDecodeWidth(frame.box.width(), frame.dpr), frame,
                          ctx.repaintLater());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // With a caption the bubble's fill lies under picture and caption together; without one only a
    // shadow is drawn, following the picture's outline.
    if (l.captioned)
        BubbleBackgroundPainter(spec.tone.fill, spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup)
            .paint(p, QRectF(origin, l.size));
    else
        BubbleBackgroundPainter::paintRoundedShadow(p, box, corners);
    if (picture.framed()) {
        BubblePicture::paint(p, box, &picture, frame.cover);
    } else {
        // The placeholder (or the error view) inside the outline.
        p.setClipPath(roundedBubblePath(box, corners), Qt::IntersectClip);
        BubblePicture::paint(p, box, &picture, frame.cover);
        // The framed picture already contains this shade. Here it has to be drawn over the
        // placeholder, or the white time could be hard to read.
        if (!l.captioned) {
            const QRectF strip(box.left(), box.bottom() - frame.shade, box.width(), frame.shade);
            QLinearGradient g(strip.topLeft(), strip.bottomLeft());
            g.setColorAt(0, QColor(0, 0, 0, 0));
            g.setColorAt(1, QColor(0, 0, 0, 128));
            p.fillRect(strip, g);
        }
    }
    if (!l.captioned) {
        // The time over the strip shading to half-transparent black at the bottom.
        const QSizeF ts = BubbleTimeRow::size(l.time);
        BubbleTimeRow::paint(p,
                             QPointF(box.right() - kStripTimeRight - ts.width(),
                                     box.bottom() - kStripTimeBottom - ts.height()),
                             l.time, Qt::white, Qt::white);
    }
    // Must come before the caption is painted: the placeholder branch clips to the picture's box,
    // and the caption lies below it.
    p.restore();
    if (l.captioned)
        MediaCaption::paint(p, origin + QPointF(0, l.picture.height()), l.caption, spec.tone.text, spec.tone.time);
}

void ImageBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kPictureSpot) return;
    const MessageItem &m = *spec.message;
    const MediaPictureSource source = imageViewerSource(m);
    // Without a source for the viewer the tap does nothing.
    if (source.kind == MediaPictureSource::Kind::none) return;
    ImagePreviewPage::Spec viewer;
    viewer.imageUrl = source.location;
    viewer.isLocal = source.kind == MediaPictureSource::Kind::file;
    viewer.title = m.senderName;
    // Both times are converted to the local zone first, so they can be compared with each other.
    viewer.subtitle = mediaSubtitle(m.createdAt.toLocal(), scheduler().now().toLocal());
    ImagePreviewPage::open(ctx.widget(), viewer);
}

bool ImageBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    // Either a turning status icon or the picture itself is enough to keep the row animated.
    return ownSpinnerTurns(*spec.message) || ctx.state<BubblePicture>().animates();
}

std::unique_ptr<BubbleLayout> StickerBubble::layout(const BubbleSpec &spec, double, BubbleContext &) const {
    auto l = std::make_unique<StickerBubbleLayout>();
    const MessageItem &m = *spec.message;
    l->time = BubbleTimeRow::of(m, false);
    const QSizeF ts = BubbleTimeRow::size(l->time);
    // The time row can be wider than the sticker. With a 170 px row an own sticker starts at x =
    // 20 and its time at 0; with a 60 px row the width is 150, the sticker starts at 0 and the
    // time at 90.
    const double width = std::ceil(std::max(kSide, ts.width()));
    const bool mine = spec.tone.isMine;
    l->picture = QRectF(mine ? width - kSide : 0, 0, kSide, kSide);
    l->timeOrigin = QPointF(mine ? width - ts.width() : 0, kSide + kTimeGap);
    // Sticker, gap and time row add up: a 14.5 px row gives 168.5, rounded up to 169.
    l->size = QSizeF(width, std::ceil(kSide + kTimeGap + ts.height()));
    return l;
}

void StickerBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                          BubbleContext &ctx) const {
    const auto &l = static_cast<const StickerBubbleLayout &>(base);
    // Stickers have no rounding or shade, so they use the plain request at 150 px and no frame.
    const BubblePicture &picture = requestBubblePicture(*spec.message, kSide, ctx);
    BubblePicture::paint(p, l.picture.translated(origin), &picture, true);
    BubbleTimeRow::paint(p, origin + l.timeOrigin, l.time, spec.tone.time, spec.tone.time);
}

bool StickerBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    return ownSpinnerTurns(*spec.message) || ctx.state<BubblePicture>().animates();
}

} // namespace lirune
