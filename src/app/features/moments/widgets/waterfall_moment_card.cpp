#include "features/moments/widgets/waterfall_moment_card.h"

#include "core/theme/app_fonts.h"
#include "features/moments/providers/moment.h"
#include "features/moments/utils/moment_count_text.h"
#include "features/moments/widgets/like_burst.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_text_lines.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace lirune {

namespace {

constexpr int kWaterfallTextSize = 13;
constexpr int kWaterfallSmallSize = 12;
constexpr int kWaterfallHeart = 14;

const QFont &waterfallTextFont() {
    static const QFont f = theme::appFont(kWaterfallTextSize);
    return f;
}

const QFont &waterfallSmallFont() {
    static const QFont f = theme::appFont(kWaterfallSmallSize);
    return f;
}

// A round, half-dark badge with a white icon (the video's play badge) or a
// pill with an icon and a number (the picture count).
void paintWaterfallBadge(QPainter &p, const QRectF &box, LineIcon icon, const QString &label) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x80));
    const double r = box.height() / 2;
    p.drawRoundedRect(box, r, r);
    if (label.isEmpty()) {
        const double s = box.height() * 0.55;
        LineIcons::paint(p, icon, QRectF(box.center().x() - s / 2 + 1, box.center().y() - s / 2, s, s), Qt::white);
    } else {
        const double s = box.height() - 6;
        LineIcons::paint(p, icon, QRectF(box.left() + 5, box.top() + 3, s, s), Qt::white);
        p.setPen(Qt::white);
        p.setFont(waterfallSmallFont());
        p.drawText(QRectF(box.left() + 5 + s + 3, box.top(), box.width() - s - 10, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, label);
    }
    p.restore();
}

} // namespace

double WaterfallMomentCard::coverAspect(const Moment &m) {
    if (m.contentType == MomentContentType::video) return 0.8;
    return m.media().size() == 1 ? 1.0 : 0.85;
}

std::optional<QString> WaterfallMomentCard::coverUrl(const Moment &m) {
    if (m.media().isEmpty()) return std::nullopt;
    if (m.contentType == MomentContentType::video && m.videoThumbnail && !m.videoThumbnail->isEmpty())
        return *m.videoThumbnail;
    return m.media().first();
}

QSize WaterfallMomentCard::coverDecodeSize(const Moment &m) {
    if (m.contentType == MomentContentType::video) return QSize(320, 400);
    return m.media().size() == 1 ? QSize(320, 320) : QSize(320, 360);
}

QSize WaterfallMomentCard::coverPixelSize(const Moment &m, const WaterfallCardGeometry &g, qreal dpr) {
    if (g.cover.isEmpty()) return {};
    const QSize box(int(std::ceil(g.cover.width() * dpr)), int(std::ceil(g.cover.height() * dpr)));
    const QSize cap = coverDecodeSize(m);
    const double scale = std::min({1.0, double(cap.width()) / box.width(), double(cap.height()) / box.height()});
    return QSize(std::max(1, int(box.width() * scale)), std::max(1, int(box.height() * scale)));
}

WaterfallCardGeometry WaterfallMomentCard::layout(const Moment &m, int width) {
    WaterfallCardGeometry g;
    g.width = width;
    int y = 0;
    if (!m.media().isEmpty()) {
        g.cover = QRect(0, 0, width, int(std::lround(width / coverAspect(m))));
        y = g.cover.height();
    }
    const int inner = std::max(0, width - 2 * kPadding);
    if (!m.content.isEmpty()) {
        y += kPadding;
        g.textLines = momentTextLines(m.content, waterfallTextFont(), inner, 2);
        const int lineHeight = QFontMetrics(waterfallTextFont()).height();
        g.text = QRect(kPadding, y, inner, lineHeight * int(g.textLines.size()));
        y += g.text.height();
    }
    y += kPadding;
    const QFontMetrics small(waterfallSmallFont());
    g.avatar = QRect(kPadding, y, kAvatarSize, kAvatarSize);
    g.countText = m.likeCount > 0 ? momentCountText(m.likeCount, QStringLiteral("w")) : QString();
    const int countWidth = g.countText.isEmpty() ? 0 : small.horizontalAdvance(g.countText);
    const int right = width - kPadding;
    g.count = QRect(right - countWidth, y, countWidth, kAvatarSize);
    const int heartRight = countWidth ? g.count.left() - 3 : right;
    g.heart = QRect(heartRight - kWaterfallHeart, y + (kAvatarSize - kWaterfallHeart) / 2, kWaterfallHeart,
                    kWaterfallHeart);
    g.like = QRect(g.heart.left() - 6, y - 6, right + kPadding - (g.heart.left() - 6), kAvatarSize + 12);
    const int nameLeft = g.avatar.right() + 1 + 6;
    g.name = QRect(nameLeft, y, std::max(0, g.heart.left() - 6 - nameLeft), kAvatarSize);
    g.nameText = small.elidedText(m.userName, Qt::ElideRight, g.name.width());
    g.height = y + kAvatarSize + kPadding;
    return g;
}

void WaterfallMomentCard::paint(QPainter &p, QPoint topLeft, const Moment &m, const WaterfallCardGeometry &g,
                                const WaterfallCardVisuals &v) {
    const MomentPalette pal = MomentPalette::of(v.dark);
    p.save();
    p.translate(topLeft);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, g.width, g.height), kRadius, kRadius);
    p.fillPath(shape, pal.card);

    if (!g.cover.isEmpty()) {
        p.save();
        p.setClipPath(shape);
        p.fillRect(g.cover, pal.placeholder);
        const bool video = m.contentType == MomentContentType::video;
        if (!v.cover.isNull()) {
            // Fill the box, cropped to the centre.
            const QSizeF img = v.cover.size();
            const double s = std::max(g.cover.width() / img.width(), g.cover.height() / img.height());
            const QSizeF part(g.cover.width() / s, g.cover.height() / s);
            const QRectF source((img.width() - part.width()) / 2, (img.height() - part.height()) / 2, part.width(),
                                part.height());
            p.setOpacity(v.coverOpacity);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(g.cover), v.cover, source);
            p.setOpacity(1.0);
        } else if (v.coverFailed) {
            if (video || m.media().size() == 1) {
                const LineIcon icon = video ? LineIcon::videocam : LineIcon::brokenImage;
                const QPointF c = QRectF(g.cover).center();
                LineIcons::paint(p, icon, QRectF(c.x() - 16, c.y() - 16, 32, 32), pal.secondary);
            }
        } else {
            const QPointF c = QRectF(g.cover).center();
            ProgressRing::paint(p, QRectF(c.x() - 8, c.y() - 8, 16, 16), pal.secondary, 2);
        }
        if (video) {
            const QPointF c = QRectF(g.cover).center();
            paintWaterfallBadge(p, QRectF(c.x() - 20, c.y() - 20, 40, 40), LineIcon::play, QString());
        } else if (m.media().size() > 1) {
            const QString n = QString::number(m.media().size());
            const int w = 28 + QFontMetrics(waterfallSmallFont()).horizontalAdvance(n);
            paintWaterfallBadge(p, QRectF(g.cover.right() - 6 - w, g.cover.bottom() - 6 - 20, w, 20),
                                LineIcon::photoLibrary, n);
        }
        p.restore();
    }

    if (!g.textLines.isEmpty()) {
        p.setPen(pal.text);
        p.setFont(waterfallTextFont());
        const QFontMetrics fm(waterfallTextFont());
        int y = g.text.top();
        for (const QString &line : g.textLines) {
            p.drawText(QPoint(g.text.left(), y + fm.ascent()), line);
            y += fm.height();
        }
    }

    AvatarSpec avatar;
    avatar.name = m.userName;
    avatar.imageUrl = m.userAvatar.value_or(QString());
    avatar.colorId = m.userId;
    avatar.size = kAvatarSize;
    AvatarPainter::paint(p, QRectF(g.avatar), avatar, v.avatar);
    p.setFont(waterfallSmallFont());
    p.setPen(pal.secondary);
    p.drawText(g.name, Qt::AlignVCenter | Qt::AlignLeft, g.nameText);
    LineIcons::paint(p, m.isLiked ? LineIcon::heartFilled : LineIcon::heart, QRectF(g.heart),
                     m.isLiked ? pal.like : pal.secondary);
    if (!g.countText.isEmpty()) p.drawText(g.count, Qt::AlignVCenter | Qt::AlignLeft, g.countText);

    if (v.burstElapsedMs) {
        const double value = LikeBurst::value(*v.burstElapsedMs, LikeBurst::kCardGrowMs);
        LikeBurst::paint(p, QPointF(g.width / 2.0, g.height / 2.0), LikeBurst::kCardSize, LikeBurst::scale(value),
                         LikeBurst::cardOpacity(value), *v.burstElapsedMs);
    }
    p.restore();
}

WaterfallMomentCard::Hit WaterfallMomentCard::hitTest(const WaterfallCardGeometry &g, QPoint local) {
    if (local.x() < 0 || local.y() < 0 || local.x() >= g.width || local.y() >= g.height) return Hit::none;
    return g.like.contains(local) ? Hit::like : Hit::card;
}

} // namespace lirune
