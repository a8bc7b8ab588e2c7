/*
 * Lays out, paints and hit-tests a full-width moment card without keeping any state. layout()
 * turns a moment and a width into a geometry, which paint() and hitTest() then both read, so what
 * is drawn and what reacts to a tap agree. cellUrls() and decodeSize() tell the caller which
 * pictures to load for the cells; the results come back to paint() in the visuals. The geometry
 * holds the texts and counts too, so a changed moment needs a new layout() before it is painted.
 */
#include "features/moments/widgets/moment_list_card.h"

#include "core/i18n/current_texts.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_card_face.h"
#include "features/moments/providers/moment.h"
#include "features/moments/utils/moment_count_text.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_text_lines.h"
#include "features/moments/widgets/moment_topic_chips.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

// There is no default case, so a compiler can warn when a visibility is added without an icon.
// Public leaves the switch and gets the globe.
LineIcon listCardVisibilityIcon(MomentVisibility v) {
    switch (v) {
    case MomentVisibility::contacts: return LineIcon::people;
    case MomentVisibility::selected: return LineIcon::person;
    case MomentVisibility::private_: return LineIcon::lock;
    case MomentVisibility::public_: break;
    }
    return LineIcon::globe;
}

// A count of zero or less gives an empty label, which makes paint() draw the button's icon alone
// and centred.
QString listCardLabel(qint64 n) {
    return n >= 1 ? momentCountText(n, i18n::currentTexts().get(u"ten_thousand_suffix")) : QString();
}

} // namespace

QStringList MomentListCard::cellUrls(const Moment &m) {
    QStringList urls;
    if (m.media().isEmpty()) return urls;
    if (m.contentType == MomentContentType::video) {
        // A video without a still picture still adds one entry, an empty string, so that the list
        // matches the single cell layout() makes for it.
        urls << (m.videoThumbnail && !m.videoThumbnail->isEmpty() ? ApiConfig::getMediaUrl(*m.videoThumbnail) : QString());
        return urls;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(m.media().size(), 9); ++i) urls << ApiConfig::getMediaUrl(m.media()[i]);
    return urls;
}

QSize MomentListCard::decodeSize(const MomentListCardGeometry &g) {
    return g.media == MomentListCardGeometry::Media::grid ? QSize(300, 300) : QSize(440, 440);
}

// Stacks the parts downwards, with y as the top of the next one. A part that is absent adds
// neither height nor gap, so the card closes up around it.
MomentListCardGeometry MomentListCard::layout(const Moment &m, int width) {
    MomentListCardGeometry g;
    g.width = width;
    const int inner = std::max(0, width - 2 * kPadding);
    int y = kPadding;
    g.avatar = QRect(kPadding, y, kAvatarSize, kAvatarSize);
    g.more = QRect(width - kPadding - 32, y + 5, 32, 32);
    // QRect::right() is the last pixel inside, so 1 is added before the 10 px gap: the avatar
    // covers 16 to 57 and the name starts at 68.
    const int nameLeft = g.avatar.right() + 1 + 10;
    const QFontMetrics nameMetrics(MomentCardFace::nameFont());
    // Keeps 28 px free before the "more" button for the visibility glyph. At width 360 the name
    // may take 312 - 8 - 20 - 68 = 216 px; the glyph needs 5 + 14 of the rest.
    const int nameRoom = std::max(0, g.more.left() - 8 - 20 - nameLeft);
    g.nameText = nameMetrics.elidedText(m.userName, Qt::ElideRight, nameRoom);
    // The rectangle is as wide as the elided text, not the room for it, so that the glyph follows
    // a short name closely.
    g.name = QRect(nameLeft, y, nameMetrics.horizontalAdvance(g.nameText), 22);
    g.visibility = QRect(g.name.right() + 5, y + 4, 14, 14);
    g.time = QRect(nameLeft, y + 24, std::max(0, g.more.left() - nameLeft), 18);
    y += kAvatarSize + 12;

    if (!m.content.isEmpty()) {
        g.textLines = momentTextLines(m.content, MomentCardFace::textFont(), inner, 0);
        g.text = QRect(kPadding, y, inner, QFontMetrics(MomentCardFace::textFont()).height() * int(g.textLines.size()));
        y += g.text.height() + 12;
    }

    const int count = int(m.media().size());
    if (count > 0) {
        if (m.contentType == MomentContentType::video) {
            g.media = MomentListCardGeometry::Media::video;
            g.cells << QRect(kPadding, y, inner, kSingleHeight);
        } else if (count == 1) {
            g.media = MomentListCardGeometry::Media::single;
            g.cells << QRect(kPadding, y, inner, kSingleHeight);
        } else {
            g.media = MomentListCardGeometry::Media::grid;
            g.columns = gridColumns(count);
            // The division rounds down: at width 360, inner is 328 and three columns give (328 -
            // 8) / 3 = 106 px, leaving 2 px unused on the right.
            const int side = (inner - (g.columns - 1) * kGridGap) / g.columns;
            const int shown = std::min(count, 9);
            for (int i = 0; i < shown; ++i)
                g.cells << QRect(kPadding + (i % g.columns) * (side + kGridGap), y + (i / g.columns) * (side + kGridGap),
                                 side, side);
            // Twelve entries give nine cells and a hiddenCount of 3, which paint() shows as "+3".
            g.hiddenCount = std::max(0, count - 9);
        }
        // bottom() is also the last pixel inside, hence the 1. A 220 px picture at y = 70 ends at
        // 289, and the next part starts at 302.
        y = g.cells.last().bottom() + 1 + 12;
    }

    if (!m.topicNames().isEmpty()) {
        for (const QString &t : m.topicNames()) g.chipTexts << QLatin1Char('#') + t;
        // The chips are measured from the origin within the inner width, then moved to their place
        // on the card.
        g.chips = MomentTopicChips::chipRects(g.chipTexts, inner);
        for (QRect &r : g.chips) r.translate(kPadding, y);
        y = g.chips.last().bottom() + 1 + 12;
    }

    const int third = inner / 3;
    g.like = QRect(kPadding, y, third, 36);
    g.comment = QRect(kPadding + third, y, third, 36);
    // The last button takes what the division by three leaves over: 328 px split into 109, 109 and
    // 110.
    g.share = QRect(kPadding + 2 * third, y, inner - 2 * third, 36);
    g.likeLabel = listCardLabel(m.likeCount);
    g.commentLabel = listCardLabel(m.commentCount);
    g.shareLabel = listCardLabel(m.shareCount);
    g.height = y + 36 + 8;
    return g;
}

// Draws in card coordinates after moving the origin to topLeft; the outer save() and restore()
// keep that move and the pens, brushes and fonts from the caller.
void MomentListCard::paint(QPainter &p, QPoint topLeft, const Moment &m, const MomentListCardGeometry &g,
                           const MomentListCardVisuals &v) {
    const MomentPalette pal = MomentPalette::of(v.dark);
    p.save();
    p.translate(topLeft);
    p.setRenderHint(QPainter::Antialiasing);
    MomentCardFace::paintFace(p, QSize(g.width, g.height), pal);

    AvatarSpec avatar;
    avatar.name = m.userName;
    avatar.imageUrl = m.userAvatar.value_or(QString());
    avatar.colorId = m.userId;
    avatar.size = kAvatarSize;
    // The time text is asked for at each paint instead of being stored in the geometry, so it can
    // change without a new layout.
    MomentCardFace::paintHeader(p, {g.avatar, g.name, g.nameText, g.time, m.timeAgo()}, avatar, v.avatar, pal);
    LineIcons::paint(p, listCardVisibilityIcon(m.visibility), QRectF(g.visibility), pal.secondary);
    LineIcons::paint(p, LineIcon::moreHoriz, QRectF(g.more).adjusted(5, 5, -5, -5), pal.secondary);

    if (!g.textLines.isEmpty()) {
        p.setPen(pal.text);
        MomentCardFace::paintLines(p, g.text, g.textLines, MomentCardFace::textFont());
    }

    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < g.cells.size(); ++i) {
        const QRectF box = g.cells[i];
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        // Saved per cell because the rounded clip must go before the next cell; otherwise that one
        // would be cut by the wrong shape.
        p.save();
        p.setClipPath(clip);
        // value() gives a null image, or false for failed, beyond the end of the list, so lists
        // shorter than the cells are fine and show as loading.
        const QImage picture = v.pictures.value(i);
        if (i != v.hiddenCell) { // a picture that left its cell leaves it empty
            p.fillRect(box, pal.placeholder);
            if (!picture.isNull()) MomentCardFace::paintCover(p, box, picture);
            else if (!v.failed.value(i))
                ProgressRing::paint(p, QRectF(box.center().x() - 8, box.center().y() - 8, 16, 16), pal.secondary, 2);
            else if (g.media != MomentListCardGeometry::Media::video)
                LineIcons::paint(p, LineIcon::brokenImage, QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28),
                                 pal.secondary);
        }
        // This badge and the "+N" veil below do not depend on hiddenCell, so they stay visible
        // over a cell whose picture has left.
        if (g.media == MomentListCardGeometry::Media::video) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 0x80));
            p.drawEllipse(box.center(), 24, 24);
            LineIcons::paint(p, LineIcon::play, QRectF(box.center().x() - 12, box.center().y() - 13, 26, 26), Qt::white);
        }
        if (i == 8 && g.hiddenCount > 0) {
            p.fillRect(box, QColor(0, 0, 0, 0x8C));
            p.setPen(Qt::white);
            p.setFont(theme::appFont(22, QFont::DemiBold));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("+%1").arg(g.hiddenCount));
        }
        p.restore();
    }

    p.setFont(theme::appFont(13));
    for (int i = 0; i < g.chips.size(); ++i) {
        QColor chip = pal.accent;
        chip.setAlpha(0x1F);
        p.setPen(Qt::NoPen);
        p.setBrush(chip);
        p.drawRoundedRect(QRectF(g.chips[i]), g.chips[i].height() / 2.0, g.chips[i].height() / 2.0);
        p.setPen(pal.accent);
        p.drawText(g.chips[i], Qt::AlignCenter, g.chipTexts[i]);
    }

    struct Button {
        QRect box;
        LineIcon icon;
        QString label;
        bool active;
    };
    const Button buttons[] = {{g.like, m.isLiked ? LineIcon::heartFilled : LineIcon::heart, g.likeLabel, m.isLiked},
                              {g.comment, LineIcon::chatBubble, g.commentLabel, false},
                              {g.share, LineIcon::share, g.shareLabel, false}};
    p.setFont(MomentCardFace::smallFont());
    const QFontMetrics small(MomentCardFace::smallFont());
    for (const Button &b : buttons) {
        const QColor c = b.active ? pal.like : pal.secondary;
        // Icon and label are centred as one group: 20 px of icon, plus a 4 px gap and the text
        // when there is a label. A 14 px label makes 38 px, so the icon starts 19 px left of the
        // centre.
        const int total = 20 + (b.label.isEmpty() ? 0 : 4 + small.horizontalAdvance(b.label));
        const int left = b.box.center().x() - total / 2;
        LineIcons::paint(p, b.icon, QRectF(left, b.box.center().y() - 10, 20, 20), c);
        if (!b.label.isEmpty()) {
            p.setPen(c);
            p.drawText(QRect(left + 24, b.box.top(), total, b.box.height()), Qt::AlignVCenter | Qt::AlignLeft, b.label);
        }
    }
    p.restore();
}

// Takes a point relative to the card's top left and returns the first match. Name and time are
// joined into one area, which also covers the visibility glyph. Topic chips, gaps and a video's
// cell match nothing of their own and count as the card.
MomentListCard::HitResult MomentListCard::hitTest(const MomentListCardGeometry &g, QPoint local) {
    if (local.x() < 0 || local.y() < 0 || local.x() >= g.width || local.y() >= g.height) return {};
    if (g.more.contains(local)) return {Hit::more, -1};
    if (g.avatar.contains(local) || g.name.united(g.time).contains(local)) return {Hit::profile, -1};
    if (g.media != MomentListCardGeometry::Media::video)
        for (int i = 0; i < g.cells.size(); ++i)
            if (g.cells[i].contains(local)) return {Hit::picture, i};
    if (g.like.contains(local)) return {Hit::like, -1};
    if (g.comment.contains(local)) return {Hit::comment, -1};
    if (g.share.contains(local)) return {Hit::share, -1};
    return {Hit::card, -1};
}

} // namespace lirune
