/*
 * Draws a video message as a still picture with a play button and chips, and opens the player when
 * it is tapped. Layout fixes the card, caption and time in coordinates relative to the bubble;
 * paint then moves them to the origin and asks for the still, which repaints the bubble once it
 * has loaded. The still and the press animation live in the per-message state of the context,
 * since the bubble's own methods are const. Press changes only store a starting point and a time,
 * and each repaint works out the current size from the clock for as long as animates() says so.
 */
#include "features/chat/widgets/message_bubble/video_bubble.h"

#include "core/async/scheduler.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_bubble/media_caption.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace lirune {

namespace {

// Constructed when the program starts, this object ties the video message type to a factory for
// the bubble.
const BubbleKinds::Registration videoBubbleRegistration({MessageItemType::video},
                                                        [] { return std::make_unique<VideoBubble>(); });

// What layout() hands to paint(): the rectangles start at the bubble's own top left corner and not
// at its place on screen.
struct VideoBubbleLayout final : BubbleLayout {
    QRectF card;
    bool captioned = false;
    MediaCaption::Layout caption;
    BubbleTimeRow::Parts time;
};

// The press of one video card: the scale and the button move from where they
// were at the last change towards the new target.
struct VideoCardPress final : BubbleState {
    bool pressed = false;
    // The time of the last change and the sizes shown at that moment; the current sizes are
    // derived from these and never stored.
    qint64 changedAtMs = 0;
    double fromScale = 1;
    double fromButton = VideoBubble::kButton;

    double scale(qint64 now) const {
        const double target = pressed ? VideoBubble::kPressedScale : 1.0;
        // The scale moves at a constant speed, so a short press is undone as quickly as it was
        // made: after 40 ms it is 0.98, and letting go then needs another 40 ms to reach 1.
        const double step = (1.0 - VideoBubble::kPressedScale) * double(now - changedAtMs) / VideoBubble::kScaleMs;
        return target < fromScale ? std::max(target, fromScale - step) : std::min(target, fromScale + step);
    }
    double button(qint64 now) const {
        const double target = pressed ? VideoBubble::kPressedButton : VideoBubble::kButton;
        // Unlike the scale, the button takes the full 150 ms for each change, however small.
        // Pressed for 40 ms it has shrunk from 60 to 58.4 px, and it grows back from there over
        // 150 ms.
        const double t = std::clamp(double(now - changedAtMs) / VideoBubble::kButtonMs, 0.0, 1.0);
        return fromButton + (target - fromButton) * t;
    }
    bool moving(qint64 now) const {
        // Comparing doubles exactly works here because scale() ends in min or max with the target
        // and so returns the target itself once it is reached.
        return scale(now) != (pressed ? VideoBubble::kPressedScale : 1.0) || now - changedAtMs < VideoBubble::kButtonMs;
    }
    void set(bool down, qint64 now) {
        // A repeated report of the same state must not restart the animation.
        if (down == pressed) return;
        // Both current sizes are taken before pressed and changedAtMs change, because scale() and
        // button() read those fields. Set later, the card would jump instead of turning round
        // where it is.
        fromScale = scale(now);
        fromButton = button(now);
        pressed = down;
        changedAtMs = now;
    }
};

QFont videoChipFont() { return theme::appFont(12, QFont::Medium); }

// A chip of black at 50 % with white text and an optional play icon.
void paintVideoChip(QPainter &p, const QPointF &at, bool alignRight, const QString &text, bool withIcon) {
    const QFontMetricsF fm(videoChipFont());
    const double padH = withIcon ? 6 : 8, icon = withIcon ? 14 + 2 : 0;
    const QSizeF size(padH * 2 + icon + fm.horizontalAdvance(text), 4 * 2 + fm.height());
    // The point given is the chip's top left corner, or its top right corner when the chip is
    // aligned right and grows to the left.
    const QRectF chip(alignRight ? at.x() - size.width() : at.x(), at.y(), size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawRoundedRect(chip, 4, 4);
    if (withIcon)
        MediaIcons::paint(p, MediaIcon::play, QRectF(chip.left() + padH, chip.center().y() - 7, 14, 14), Qt::white);
    p.setFont(videoChipFont());
    p.setPen(Qt::white);
    p.drawText(chip.adjusted(padH + icon, 0, -padH, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

double VideoBubble::aspectRatio(const MessageItem &m) {
    // Missing sizes and a height below 1 give 16:9, which also avoids dividing by zero.
    if (!m.width || !m.height || *m.height < 1) return 16.0 / 9.0;
    // A video of 1080 by 1920 keeps its 0.5625 and is about 498 px high at a width of 280; one of
    // 3000 by 1000 is held at 2 and becomes 140 px high.
    return std::clamp(double(*m.width) / double(*m.height), 0.5, 2.0);
}

MediaPictureSource VideoBubble::stillSource(const MessageItem &m) {
    using K = MediaPictureSource::Kind;
    const QString t = m.thumbnail.value_or(QString());
    if (t.isEmpty()) return {};
    if (t.startsWith(QLatin1String("http"))) return {K::network, t};
    // A path starting with "/" is a local file only in the user's own message and only outside
    // "/uploads", which belongs to the server. Anyone else's path is resolved against the API host
    // below.
    if (t.startsWith(QLatin1Char('/')) && !t.startsWith(QLatin1String("/uploads")) && m.isMine) return {K::file, t};
    return {K::network, ApiConfig::getMediaUrl(t)};
}

int VideoBubble::stillDecodeWidth(double shownWidth) {
    if (!std::isfinite(shownWidth) || !(shownWidth > 0)) return 280;
    // Rounded to whole pixels and kept within limits: a card 280 wide asks for 560, one 90 wide
    // for 200.
    return std::clamp(int(std::lround(shownWidth * 2)), 200, 560);
}

std::unique_ptr<BubbleLayout> VideoBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &) const {
    auto l = std::make_unique<VideoBubbleLayout>();
    const MessageItem &m = *spec.message;
    // The card does not get narrower than kMinWidth, so with less room than that it is wider than
    // maxWidth.
    const double width = std::clamp(maxWidth, kMinWidth, kMaxWidth);
    l->card = QRectF(0, 0, width, width / aspectRatio(m));
    l->spots.append({kCardSpot, l->card});
    const QString caption = m.content.trimmed();
    l->captioned = !caption.isEmpty();
    // The time comes before the caption because the caption's layout takes it as input.
    l->time = BubbleTimeRow::of(m, l->captioned);
    if (l->captioned) {
        l->caption = MediaCaption::layout(caption, l->time, width);
        l->size = QSizeF(width, std::ceil(l->card.height() + l->caption.height));
    } else {
        l->size = l->card.size();
    }
    return l;
}

void VideoBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &ctx) const {
    const auto &l = static_cast<const VideoBubbleLayout &>(base);
    const MessageItem &m = *spec.message;
    BubblePicture &still = ctx.state<BubblePicture>();
    const MediaPictureSource source = stillSource(m);
    // Asked for on every paint; the callback brings another paint when the still changes.
    still.request(source, stillDecodeWidth(l.card.width()), ctx.repaintLater());
    const QRectF card = l.card.translated(origin);
    BubbleCorners corners = bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (l.captioned) {
        // The background spans picture and caption and is drawn before the press scale is set, so
        // only the card shrinks. The card's lower corners become square where the caption joins
        // it.
        BubbleBackgroundPainter(spec.tone.fill, spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup)
            .paint(p, QRectF(origin, l.size));
        corners.bottomLeft = corners.bottomRight = 0;
    }
    // The whole card is drawn at the press scale.
    const double scale = cardScale(ctx);
    if (scale != 1.0) {
        // Scaling works around the painter's origin, so the origin is moved to the card's centre
        // and back to keep the card in place.
        p.translate(card.center());
        p.scale(scale, scale);
        p.translate(-card.center());
    }
    const QPainterPath clip = roundedBubblePath(card, corners);
    // The shadow lies outside the card's outline and has to be painted before the clip cuts that
    // area off.
    if (!l.captioned) BubbleBackgroundPainter::paintShadow(p, clip);
    p.setClipPath(clip, Qt::IntersectClip);
    if (!still.image().isNull()) {
        BubblePicture::paint(p, card, &still, true);
    } else if (source.kind == MediaPictureSource::Kind::none ||
               (source.kind == MediaPictureSource::Kind::file && still.phase() == BubblePicture::Phase::failed)) {
        p.fillRect(card, QColor::fromRgba(0xFF2C2C2E));
        const QColor dim(255, 255, 255, int(0.3 * 255));
        LineIcons::paint(p, LineIcon::videocam, QRectF(card.center().x() - 24, card.center().y() - 36, 48, 48), dim);
        p.setFont(theme::appFont(14));
        p.setPen(dim);
        p.drawText(QRectF(card.left(), card.center().y() + 20, card.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   chat_texts::text(u"video"));
    } else {
        // Reached while the still is loading, and also when a network still has failed; the icon
        // above is kept for messages without a usable still.
        p.fillRect(card, QColor::fromRgba(0xFF2A2A2D));
    }
    QLinearGradient shade(card.topLeft(), card.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, int(0.3 * 255)));
    shade.setColorAt(0.2, QColor(0, 0, 0, 0));
    shade.setColorAt(0.7, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.4 * 255)));
    p.fillRect(card, shade);
    const double side = buttonSide(ctx);
    const bool pressed = ctx.state<VideoCardPress>().pressed;
    const QRectF button(card.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    p.setPen(Qt::NoPen);
    // Four faint circles, each 1.5 px wider than the last, overlap most near the button and so add
    // up to a soft shadow.
    for (int i = 1; i <= 4; ++i) {
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawEllipse(button.adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5));
    }
    p.setBrush(QColor(255, 255, 255, int((pressed ? 0.9 : 0.85) * 255)));
    p.drawEllipse(button);
    const double icon = 36 - (kButton - side) * 2 / 3; // 36 px in the 60 px button, 32 px in the 54 px one
    MediaIcons::paint(p, MediaIcon::play, QRectF(button.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                      QColor(0, 0, 0, int(0.8 * 255)));
    if (m.duration && *m.duration > 0)
        paintVideoChip(p, card.topLeft() + QPointF(10, 10), false, formatVideoChipDuration(*m.duration), true);
    if (m.mediaSize && *m.mediaSize > 0)
        paintVideoChip(p, card.topRight() + QPointF(-10, 10), true, formatFileSize(*m.mediaSize), false);
    if (!l.captioned) {
        const QSizeF ts = BubbleTimeRow::size(l.time);
        BubbleTimeRow::paint(p, QPointF(card.right() - 8 - ts.width(), card.bottom() - 6 - ts.height()), l.time,
                             Qt::white, Qt::white);
    }
    // Ends both the clip and the press scale, so that the caption below the card is neither cut
    // off nor shrunk.
    p.restore();
    if (l.captioned)
        MediaCaption::paint(p, origin + QPointF(0, l.card.height()), l.caption, spec.tone.text, spec.tone.time);
}

void VideoBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kCardSpot) return;
    const MessageItem &m = *spec.message;
    // Without a media address the tap does nothing.
    if (!m.mediaUrl || m.mediaUrl->isEmpty()) return;
    VideoPlayerPage::Spec player;
    player.videoUrl = ApiConfig::getMediaUrl(*m.mediaUrl);
    // Only the user's own copy is read from this machine.
    if (m.isMine) player.localPath = m.localPath.value_or(QString());
    // This may be a local path as well as a web address; the player tells them apart by the "http"
    // at the start.
    player.thumbnailUrl = stillSource(m).location;
    player.title = m.senderName;
    player.subtitle = mediaSubtitle(m.createdAt.toLocal(), scheduler().now().toLocal());
    VideoPlayerPage::open(ctx.widget(), player);
}

void VideoBubble::pressChanged(int spotId, bool down, const BubbleSpec &, BubbleContext &ctx) const {
    if (spotId != kCardSpot) return;
    ctx.state<VideoCardPress>().set(down, scheduler().nowMs());
    // One repaint is enough to start the movement; after that animates() reports true until both
    // sizes have arrived.
    if (auto repaint = ctx.repaintLater()) repaint();
}

double VideoBubble::cardScale(BubbleContext &ctx) { return ctx.state<VideoCardPress>().scale(scheduler().nowMs()); }

double VideoBubble::buttonSide(BubbleContext &ctx) { return ctx.state<VideoCardPress>().button(scheduler().nowMs()); }

bool VideoBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    return (m.isMine && StatusIcon::animates(m.status)) || ctx.state<BubblePicture>().animates() ||
           ctx.state<VideoCardPress>().moving(scheduler().nowMs());
}

} // namespace lirune
