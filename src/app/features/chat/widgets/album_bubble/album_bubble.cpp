#include "features/chat/widgets/album_bubble/album_bubble.h"

#include "core/async/scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_grid.h"
#include "features/chat/widgets/album_bubble/album_media_paths.h"
#include "features/chat/widgets/album_bubble/album_preview_page.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_bubble/image_bubble.h"
#include "features/chat/widgets/message_bubble/media_caption.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>
#include <QWidget>
#include <array>
#include <cmath>

namespace lirune {

namespace {

const BubbleKinds::Registration albumBubbleRegistration({MessageItemType::album},
                                                        [] { return std::make_unique<AlbumBubble>(); });

// What an unreadable album is drawn as.
const ImageBubble &albumFallbackKind() {
    static const ImageBubble kind;
    return kind;
}

// The cells' pictures of one album row.
struct AlbumCellPictures final : BubbleState {
    std::array<BubblePicture, AlbumGrid::kMaxShown> cells;
};

struct AlbumBubbleLayout final : BubbleLayout {
    QList<QRectF> cells;
    QRectF grid;
    bool captioned = false;
    MediaCaption::Layout caption;
    BubbleTimeRow::Parts time;
};

// The album's time shows at once, before the server has numbered the message.
BubbleTimeRow::Parts albumTimeRow(const MessageItem &m) {
    BubbleTimeRow::Parts parts;
    parts.time = m.createdAt.toLocal().toString(QStringLiteral("HH:mm"));
    parts.showStatus = m.isMine;
    parts.status = m.status;
    return BubbleTimeRow::measured(std::move(parts));
}

std::optional<AlbumContent> readableAlbum(const MessageItem &m) {
    std::optional<AlbumContent> album = AlbumContent::tryDecode(m.content);
    if (album && album->items.isEmpty()) return std::nullopt;
    return album;
}

QList<AlbumMediaItem> albumShownItems(const AlbumContent &album) {
    return album.items.mid(0, AlbumGrid::kMaxShown);
}

} // namespace

std::unique_ptr<BubbleLayout> AlbumBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    const std::optional<AlbumContent> album = readableAlbum(m);
    if (!album) return albumFallbackKind().layout(spec, maxWidth, ctx);
    auto l = std::make_unique<AlbumBubbleLayout>();
    l->cells = AlbumGrid::cells(album->items);
    l->grid = QRectF(QPointF(0, 0), AlbumGrid::size(l->cells));
    for (int i = 0; i < l->cells.size(); ++i) l->spots.append({i, l->cells[i]});
    const QString caption = album->caption.value_or(QString()).trimmed();
    l->captioned = !caption.isEmpty();
    l->time = albumTimeRow(m);
    if (l->captioned) {
        l->caption = MediaCaption::layout(caption, l->time, AlbumGrid::kWidth);
        l->size = QSizeF(AlbumGrid::kWidth, std::ceil(l->grid.height() + l->caption.height));
    } else {
        l->size = QSizeF(AlbumGrid::kWidth, std::ceil(l->grid.height()));
    }
    return l;
}

void AlbumBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    const std::optional<AlbumContent> album = readableAlbum(m);
    const auto *l = dynamic_cast<const AlbumBubbleLayout *>(&base);
    if (!album || !l) {
        albumFallbackKind().paint(p, origin, base, spec, ctx);
        return;
    }
    AlbumCellPictures &pictures = ctx.state<AlbumCellPictures>();
    const QRectF grid = l->grid.translated(origin);
    BubbleCorners corners = bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (l->captioned) {
        BubbleBackgroundPainter(spec.tone.fill, spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup)
            .paint(p, QRectF(origin, l->size));
        corners.bottomLeft = corners.bottomRight = 0;
    }
    const QPainterPath clip = roundedBubblePath(grid, corners);
    if (!l->captioned) BubbleBackgroundPainter::paintShadow(p, clip);
    p.setClipPath(clip, Qt::IntersectClip);
    for (int i = 0; i < l->cells.size() && i < album->items.size(); ++i) {
        const AlbumMediaItem &item = album->items[i];
        const QRectF cell = l->cells[i].translated(origin);
        BubblePicture &picture = pictures.cells[size_t(i)];
        picture.request(AlbumMediaPaths::cellSource(item, m.isMine), kPictureDecodeWidth, ctx.repaintLater());
        if (!picture.image().isNull()) {
            BubblePicture::paint(p, cell, &picture, true);
        } else {
            p.fillRect(cell, QColor::fromRgba(0xFFE0E0E0));
            if (picture.phase() == BubblePicture::Phase::failed) {
                const double side = std::min(32.0, std::min(cell.width(), cell.height()) / 2);
                LineIcons::paint(p, LineIcon::brokenImageOutline,
                                 QRectF(cell.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                 QColor(255, 255, 255, 138));
            }
        }
        if (item.video) {
            const QRectF circle(cell.center() - QPointF(20, 20), QSizeF(40, 40));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 115));
            p.drawEllipse(circle);
            MediaIcons::paint(p, MediaIcon::play, QRectF(circle.center() - QPointF(13, 13), QSizeF(26, 26)),
                              Qt::white);
        }
    }
    if (!l->captioned) {
        // The time in a dark pill at the bottom right corner.
        const QSizeF ts = BubbleTimeRow::size(l->time);
        const QSizeF pill(ts.width() + 16, ts.height() + 4);
        const QRectF badge(grid.right() - kBadgeInset - pill.width(), grid.bottom() - kBadgeInset - pill.height(),
                           pill.width(), pill.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 102));
        p.drawRoundedRect(badge, kBadgeRadius, kBadgeRadius);
        BubbleTimeRow::paint(p, badge.topLeft() + QPointF(8, 2), l->time, Qt::white, Qt::white);
    }
    p.restore();
    if (l->captioned)
        MediaCaption::paint(p, origin + QPointF(0, l->grid.height()), l->caption, spec.tone.text, spec.tone.time);
}

void AlbumBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    const std::optional<AlbumContent> album = readableAlbum(m);
    if (!album) {
        albumFallbackKind().activate(spotId, spec, ctx);
        return;
    }
    const QList<AlbumMediaItem> shown = albumShownItems(*album);
    if (spotId < 0 || spotId >= shown.size()) return;
    const bool mine = m.isMine;
    const QString senderName = m.senderName;
    const QDateTime createdAt = m.createdAt.toLocal();
    if (shown[spotId].video) {
        playVideo(ctx.widget(), shown[spotId], mine, senderName, createdAt);
        return;
    }
    AlbumPreviewPage::open(ctx.widget(), shown, spotId, mine,
                           [mine, senderName, createdAt](QWidget *context, const AlbumMediaItem &item) {
                               playVideo(context, item, mine, senderName, createdAt);
                           });
}

bool AlbumBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    if (m.isMine && StatusIcon::animates(m.status)) return true;
    if (!readableAlbum(m)) return albumFallbackKind().animates(spec, ctx);
    for (const BubblePicture &picture : ctx.state<AlbumCellPictures>().cells)
        if (picture.animates()) return true;
    return false;
}

void AlbumBubble::playVideo(QWidget *context, const AlbumMediaItem &item, bool mine, const QString &senderName,
                            const QDateTime &createdAt) {
    const std::optional<AlbumMediaPaths::Player> source = AlbumMediaPaths::player(item, mine);
    if (!source) return;
    VideoPlayerPage::Spec player;
    player.videoUrl = source->videoUrl;
    player.localPath = source->localPath;
    player.thumbnailUrl = source->thumbnailUrl;
    player.title = senderName;
    player.subtitle = mediaSubtitle(createdAt, scheduler().now().toLocal());
    VideoPlayerPage::open(context, player);
}

} // namespace lirune
