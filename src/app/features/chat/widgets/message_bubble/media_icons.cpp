/*
 * Paints a media icon into a box by trying three sources in turn: a shared line icon, a glyph of
 * the icon font, and shapes drawn here on a 24 by 24 grid. The first two return early, so the
 * shapes serve icons without a glyph and glyphs the font could not paint. Helpers draw the parts
 * that several icons have in common and leave the painter's pen and brush changed, which the save
 * and restore around them undoes.
 */
#include "features/chat/widgets/message_bubble/media_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/icon_pen.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <optional>

namespace lirune {

namespace {

// The font's glyph for an icon; none for the forward jump (the font's
// forward arrows carry a number of seconds).
const char *mediaGlyph(MediaIcon icon) {
    switch (icon) {
    case MediaIcon::pause: return "pause";
    case MediaIcon::replay: return "replay";
    case MediaIcon::folderOpen: return "folder_open";
    case MediaIcon::pdf: return "picture_as_pdf";
    case MediaIcon::document: return "description";
    case MediaIcon::table: return "table_chart";
    case MediaIcon::slides: return "slideshow";
    case MediaIcon::archive: return "folder_zip";
    case MediaIcon::audioFile: return "audio_file";
    case MediaIcon::videoFile: return "video_file";
    case MediaIcon::textFile: return "text_snippet";
    case MediaIcon::android: return "android";
    case MediaIcon::genericFile: return "insert_drive_file";
    // Besides the forward jump, this covers the icons that the shared line icons handle before a
    // glyph is looked up.
    default: return nullptr;
    }
}

// A sheet of paper with a folded corner (the line icons' file); the kind's
// mark goes inside, drawn with the pen this leaves set.
void paperSheet(QPainter &p, const QColor &c) {
    // The box is the whole grid, because the caller has already moved and scaled the painter to
    // the icon's place.
    LineIcons::paint(p, LineIcon::file, QRectF(0, 0, 24, 24), c);
    // Set after the sheet is painted, so that the lines callers add next use this stroke. Callers
    // with a filled mark switch to a fill themselves.
    setIconStroke(p, c, 1.8);
}

void circularArrow(QPainter &p, const QColor &c, bool clockwise) {
    setIconStroke(p, c, 1.8);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // clockwise arrow runs from 60 through 300 degrees and leaves its gap at the upper right. The
    // other starts at 120, runs backwards and leaves it at the upper left.
    p.drawArc(QRectF(3.5, 3.5, 17, 17), clockwise ? 60 * 16 : 120 * 16, clockwise ? 300 * 16 : -300 * 16);
    setIconFill(p, c);
    // The head is a filled triangle at the gap. The two versions mirror each other around x = 12,
    // so 19.5 becomes 4.5 and 14.2 becomes 9.8.
    QPainterPath head;
    if (clockwise) {
        head.moveTo(19.5, 2.5);
        head.lineTo(19.8, 8.2);
        head.lineTo(14.2, 6.6);
    } else {
        head.moveTo(4.5, 2.5);
        head.lineTo(4.2, 8.2);
        head.lineTo(9.8, 6.6);
    }
    head.closeSubpath();
    p.drawPath(head);
}

// The shapes the line icons already draw.
std::optional<LineIcon> sharedLineIcon(MediaIcon icon) {
    // An icon listed here never reaches the glyph lookup or the shapes below, so it needs no case
    // there.
    switch (icon) {
    case MediaIcon::play: return LineIcon::play;
    case MediaIcon::downloading: return LineIcon::download;
    case MediaIcon::share: return LineIcon::share;
    case MediaIcon::image: return LineIcon::image;
    default: return std::nullopt;
    }
}

} // namespace

void MediaIcons::paint(QPainter &p, MediaIcon icon, const QRectF &box, const QColor &c) {
    if (const std::optional<LineIcon> shared = sharedLineIcon(icon)) {
        LineIcons::paint(p, *shared, box, c);
        return;
    }
    // A false result from the font falls through to the drawn shape, so an icon with a glyph still
    // needs its case in the switch.
    if (const char *glyph = mediaGlyph(icon); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Maps grid units to the box: in a box 48 wide, x = 12 lands 24 from the left edge. The axes
    // scale separately, so a box that is not square stretches the shape.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    switch (icon) {
    case MediaIcon::pause:
        setIconFill(p, c);
        p.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
        break;
    case MediaIcon::replay:
        circularArrow(p, c, false);
        break;
    case MediaIcon::forward:
        circularArrow(p, c, true);
        break;
    case MediaIcon::folderOpen: {
        setIconStroke(p, c, 1.8);
        // The back of the folder stays an open path, ending at y = 10 where the closed front panel
        // begins.
        QPainterPath f;
        f.moveTo(3, 19);
        f.lineTo(3, 5);
        f.lineTo(9, 5);
        f.lineTo(11, 7);
        f.lineTo(19, 7);
        f.lineTo(19, 10);
        p.drawPath(f);
        QPainterPath front;
        front.moveTo(3, 19);
        front.lineTo(6, 10);
        front.lineTo(22, 10);
        front.lineTo(19, 19);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case MediaIcon::pdf:
        paperSheet(p, c);
        setIconFill(p, c);
        p.drawRoundedRect(QRectF(8, 12, 8, 5), 1, 1);
        break;
    case MediaIcon::document:
    case MediaIcon::textFile:
        paperSheet(p, c);
        p.drawLine(QPointF(9, 12), QPointF(16, 12));
        p.drawLine(QPointF(9, 15), QPointF(16, 15));
        // The third, shorter line is the only difference between the document and the plain text
        // file.
        if (icon == MediaIcon::document) p.drawLine(QPointF(9, 18), QPointF(13, 18));
        break;
    case MediaIcon::table:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 1.5, 1.5);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(3.5, 14.5), QPointF(20.5, 14.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 19.5));
        break;
    case MediaIcon::slides:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(3, 5, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 17), QPointF(12, 20.5));
        p.drawLine(QPointF(8.5, 20.5), QPointF(15.5, 20.5));
        break;
    case MediaIcon::archive:
        setIconStroke(p, c, 1.8);
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        setIconFill(p, c);
        // The squares alternate between x = 10 and x = 12, each 2.2 lower than the last, like the
        // teeth of a zip. They end at 12.8, just above the plate that starts at 13.5.
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(i % 2 ? 12 : 10, 4 + i * 2.2, 2, 2.2));
        p.drawRoundedRect(QRectF(10, 13.5, 4, 4), 1, 1);
        break;
    case MediaIcon::audioFile:
        paperSheet(p, c);
        setIconFill(p, c);
        // The note is a flat ellipse for the head and a thin bar for the stem, which overlaps the
        // head's right edge so that the two read as one shape.
        p.drawEllipse(QPointF(11, 17), 2, 1.7);
        p.drawRect(QRectF(12.2, 11, 1.3, 6));
        break;
    case MediaIcon::videoFile: {
        paperSheet(p, c);
        setIconFill(p, c);
        QPainterPath t;
        t.moveTo(10, 11.5);
        t.lineTo(16, 15);
        t.lineTo(10, 18.5);
        t.closeSubpath();
        p.drawPath(t);
        break;
    }
    case MediaIcon::android:
        setIconFill(p, c);
        // Half a turn from three o'clock gives the upper half of the ellipse, closed by a straight
        // edge at y = 12. The body starts at 13, which leaves a gap of one unit.
        p.drawChord(QRectF(5, 6, 14, 12), 0, 180 * 16);
        p.drawRoundedRect(QRectF(5, 13, 14, 7), 1.5, 1.5);
        setIconStroke(p, c, 1.4);
        p.drawLine(QPointF(8, 4.5), QPointF(9.3, 6.8));
        p.drawLine(QPointF(16, 4.5), QPointF(14.7, 6.8));
        break;
    case MediaIcon::genericFile:
        paperSheet(p, c);
        break;
    // The remaining icons were painted as shared line icons and have returned already.
    default: break;
    }
    p.restore();
}

} // namespace lirune
