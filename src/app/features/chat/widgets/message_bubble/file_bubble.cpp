/*
 * Shows a file message as an icon tile beside a name and an info line, and keeps up with the
 * file's download. The download state lives in the context as a FileBubbleDownload, not in the
 * bubble: layout has it look for an existing copy and reserves room for the percentage, paint
 * reads phase, progress and pulse from it, and a tap is passed on to it. Layout must therefore run
 * before paint, since only layout triggers that look at the disk. Geometry is stored relative to
 * the bubble's top left corner.
 */
#include "features/chat/widgets/message_bubble/file_bubble.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/file_bubble_download.h"
#include "features/chat/widgets/message_bubble/file_kind.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/chat/widgets/message_bubble/status_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace lirune {

namespace {

// Registers the factory for file messages during static initialisation.
const BubbleKinds::Registration fileBubbleRegistration({MessageItemType::file},
                                                       [] { return std::make_unique<FileBubble>(); });

constexpr double kFileNameLine = 20, kFileInfoGap = 4, kFileInfoSpace = 8;

struct FileBubbleLayout final : BubbleLayout {
    FileKind kind;
    QStringList nameLines;
    QRectF tile;
    QRectF name;
    QString sizeText;
    // The phase at layout time, which decided the reserved width; paint asks the download itself
    // for the current phase.
    bool downloading = false;
    QPointF infoOrigin;
    double infoHeight = 0;
    BubbleTimeRow::Parts time;
};

QFont fileNameFont() { return theme::appFont(FileBubble::kNameSize); }
QFont fileInfoFont() { return theme::appFont(FileBubble::kInfoSize); }
QFont filePercentFont() { return theme::appFont(FileBubble::kInfoSize, QFont::DemiBold); }

// At most two lines of `width`; the rest of a longer name ends the second line with an ellipsis.
QStringList fileNameLines(const QString &name, double width) {
    QTextLayout text(name, fileNameFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text.setTextOption(option);
    QStringList lines;
    text.beginLayout();
    // The line's width must be set before its start and length are read, as QTextLayout breaks the
    // text only then.
    for (QTextLine line = text.createLine(); line.isValid() && lines.size() < 2; line = text.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes all the remaining text, not just what the layout would put
            // there, so elidedText can see whether anything is left over and add the ellipsis.
            lines << QFontMetricsF(fileNameFont()).elidedText(name.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << name.mid(line.textStart(), line.textLength());
    }
    text.endLayout();
    return lines;
}

// The name's width on one line, measured by the same text layout that breaks
// it, so a name that fits is never broken.
double fileNameWidth(const QString &name) {
    QTextLayout text(name, fileNameFont());
    text.beginLayout();
    QTextLine line = text.createLine();
    // A width no real name reaches, so the text stays on one line and its natural width is the
    // full one.
    line.setLineWidth(1e6);
    text.endLayout();
    return line.naturalTextWidth();
}

// Truncates, so 0.999 shows 99% and 100% appears only at 1.0. The two trailing spaces are part of
// the text and separate it from the size that follows.
QString filePercent(double progress) { return QString::number(int(progress * 100)) + QStringLiteral("%  "); }

} // namespace

QString FileBubble::shownName(const MessageItem &m) {
    return m.fileName && !m.fileName->isEmpty() ? *m.fileName : chat_texts::text(u"file");
}

std::unique_ptr<BubbleLayout> FileBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const {
    auto l = std::make_unique<FileBubbleLayout>();
    const MessageItem &m = *spec.message;
    FileBubbleDownload &download = ctx.state<FileBubbleDownload>();
    // Has to come before the phase is read, or a file already on disk would be laid out as not
    // downloaded. Later calls return at once.
    download.check(m);
    l->kind = FileKind::forExtension(FileKind::extensionOf(m.fileName));
    l->downloading = download.phase() == FileBubbleDownload::Phase::downloading;
    l->sizeText = formatFileSize(m.mediaSize.value_or(0));
    l->time = BubbleTimeRow::of(m, false);

    const double width = std::min(kMaxWidth, maxWidth);
    const double textLeft = kPadding + kTile + kTileGap;
    // At the full 260 px this is 260 - 72 - 12 = 176. The floor of 40 keeps a usable column when
    // maxWidth is very small, even though the bubble then exceeds it.
    const double room = std::max(40.0, width - textLeft - kPadding);
    const QFontMetricsF info(fileInfoFont());
    const QSizeF timeSize = BubbleTimeRow::size(l->time);
    double infoW = info.horizontalAdvance(l->sizeText) + kFileInfoSpace + timeSize.width();
    // Measured with 100%, the text with the most digits, so the bubble does not grow as the
    // percentage rises.
    if (l->downloading) infoW += QFontMetricsF(filePercentFont()).horizontalAdvance(filePercent(1.0));
    const QString name = shownName(m);
    const double nameW = fileNameWidth(name);
    // The column is as wide as the wider of name and info line, up to the room. A 120 px name over
    // a 100 px info line gives 120 and a bubble of 72 + 120 + 12 = 204; a 300 px name gives 176
    // and wraps.
    const double column = std::min(room, std::ceil(std::max(nameW, infoW)));
    l->nameLines = fileNameLines(name, column);
    l->infoHeight = std::max(info.height(), timeSize.height());
    const double columnH = l->nameLines.size() * kFileNameLine + kFileInfoGap + l->infoHeight;
    const double innerH = std::max(kTile, columnH);
    l->tile = QRectF(kPadding, kPadding + (innerH - kTile) / 2, kTile, kTile);
    const double top = kPadding + (innerH - columnH) / 2;
    l->name = QRectF(textLeft, top, column, l->nameLines.size() * kFileNameLine);
    l->infoOrigin = QPointF(textLeft, l->name.bottom() + kFileInfoGap);
    l->size = QSizeF(std::ceil(textLeft + column + kPadding), std::ceil(2 * kPadding + innerH));
    // The whole bubble reacts in every phase; FileBubbleDownload decides what a tap does.
    l->spots.append({kBubbleSpot, QRectF(QPointF(0, 0), l->size)});
    return l;
}

// The cast relies on the layout having been made by this class. The phase is read afresh here,
// while the positions come from the stored layout.
void FileBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                       BubbleContext &ctx) const {
    const auto &l = static_cast<const FileBubbleLayout &>(base);
    const FileBubbleDownload &download = ctx.state<FileBubbleDownload>();
    const bool downloading = download.phase() == FileBubbleDownload::Phase::downloading;
    const bool downloaded = download.phase() == FileBubbleDownload::Phase::downloaded;
    const QColor kindColor = QColor::fromRgba(l.kind.color);
    BubbleBackgroundPainter::paintRounded(p, QRectF(origin, l.size), spec.tone.fill,
                                          bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The tile, pulsing while the file comes in.
    const QRectF tile = l.tile.translated(origin);
    p.save();
    // Scales about the tile's centre by moving it to the origin and back. Outside a download the
    // factor is 1.0 and the transform changes nothing.
    const double scale = download.pulseScale();
    p.translate(tile.center());
    p.scale(scale, scale);
    p.translate(-tile.center());
    QColor tint = kindColor;
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 12, 12);
    if (downloading) {
        const QRectF ring(tile.center() - QPointF(18.5, 18.5), QSizeF(37, 37)); // 40 wide with the 3 px line
        QColor track = kindColor;
        track.setAlphaF(0.2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(track, 3));
        p.drawEllipse(ring);
        QPen arc(kindColor, 3);
        arc.setCapStyle(Qt::FlatCap);
        p.setPen(arc);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 90 degrees with a negative span makes the ring fill clockwise from the top; progress
        // 0.5 spans -2880, a half circle.
        p.drawArc(ring, 90 * 16, -int(std::round(download.progress() * 360 * 16)));
        MediaIcons::paint(p, MediaIcon::downloading, QRectF(tile.center() - QPointF(10, 10), QSizeF(20, 20)),
                          kindColor);
    } else {
        MediaIcons::paint(p, l.kind.icon, QRectF(tile.center() - QPointF(12, 12), QSizeF(24, 24)), kindColor);
    }
    // Ends the pulse's transform, so that the badge and the texts below are not scaled.
    p.restore();
    if (downloaded) {
        // The 18 px badge reaches 4 px beyond the tile's lower right corner: for a tile ending at
        // x = 60 it covers 46 to 64.
        const QRectF disc(tile.right() + 4 - 18, tile.bottom() + 4 - 18, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        // A soft shadow, 1 px larger on each side and 1 px lower, drawn first so that the disc
        // covers its middle.
        p.drawEllipse(disc.translated(0, 1).adjusted(-1, -1, 1, 1));
        p.setBrush(QColor::fromRgba(0xFF4CAF50));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(disc);
        QPainterPath check;
        check.moveTo(disc.left() + 5, disc.center().y());
        check.lineTo(disc.left() + 8, disc.center().y() + 3);
        check.lineTo(disc.right() - 4.5, disc.top() + 6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(check);
    }

    // Name, then the line of percentage, size, time and status.
    p.setFont(fileNameFont());
    p.setPen(spec.tone.text);
    for (int i = 0; i < l.nameLines.size(); ++i) {
        const QRectF line(l.name.left() + origin.x(), l.name.top() + origin.y() + i * kFileNameLine, l.name.width(),
                          kFileNameLine);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, l.nameLines[i]);
    }
    QPointF at = origin + l.infoOrigin;
    // Draws at the running position and moves it on by the text's width, so the order of the calls
    // is the order on the line. The extra pixel in the rectangle leaves room for rounding.
    const auto infoText = [&](const QString &text, const QFont &font, const QColor &color) {
        p.setFont(font);
        p.setPen(color);
        const double w = QFontMetricsF(font).horizontalAdvance(text);
        p.drawText(QRectF(at.x(), at.y(), w + 1, l.infoHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        at.rx() += w;
    };
    if (downloading) infoText(filePercent(download.progress()), filePercentFont(), kindColor);
    QColor sizeColor = spec.tone.text;
    sizeColor.setAlphaF(0.6);
    infoText(l.sizeText, fileInfoFont(), sizeColor);
    // The same gap that layout counted into the info line's width.
    at.rx() += kFileInfoSpace;
    const QSizeF ts = BubbleTimeRow::size(l.time);
    BubbleTimeRow::paint(p, QPointF(at.x(), at.y() + (l.infoHeight - ts.height()) / 2), l.time, spec.tone.time,
                         spec.tone.time);
    p.restore();
}

// The relayout callback goes along because the phase changes the info line's width, which only a
// new layout can take into account.
void FileBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kBubbleSpot) return;
    ctx.state<FileBubbleDownload>().tap(*spec.message, ctx.widget(), ctx.relayoutLater());
}

// Two independent reasons to keep repainting: the status icon of an own message, and the pulse and
// ring of a download, which run for others' messages too.
bool FileBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    return (m.isMine && StatusIcon::animates(m.status)) ||
           ctx.state<FileBubbleDownload>().phase() == FileBubbleDownload::Phase::downloading;
}

} // namespace lirune
