/*
 * Lays out a caption line by line at a fixed line height and places the time row in the bottom
 * right corner. The layout step decides whether the time fits beside the last line, and painting
 * only draws the stored result at an offset, so a layout must be computed again when the text,
 * time parts or width change.
 */
#include "features/chat/widgets/message_bubble/media_caption.h"

#include "core/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace lirune {

// With a status icon and the edited label this gives 54 + 36 = 90.
double MediaCaption::reservedWidth(const BubbleTimeRow::Parts &time) {
    return (time.showStatus ? 54 : 34) + (time.edited ? 36 : 0);
}

MediaCaption::Layout MediaCaption::layout(const QString &caption, const BubbleTimeRow::Parts &time, double width) {
    Layout l;
    l.time = time;
    const double avail = std::max(20.0, width - 2 * kPadSide);
    const QFont font = theme::appFont(kFontSize, QFont::Normal, kLetterSpacing);
    QString text = caption;
    // QTextLayout does not break lines at a newline character, only at the Unicode line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    l.text = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.text->setTextOption(option);
    l.text->setCacheEnabled(true);
    // Centres the font's own height within the fixed line height.
    const double glyphOffset = (kLineHeight - QFontMetricsF(font).height()) / 2;
    l.text->beginLayout();
    double y = 0, lastWidth = 0;
    for (;;) {
        QTextLine line = l.text->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(avail);
        line.setPosition(QPointF(0, y + glyphOffset));
        lastWidth = line.naturalTextWidth();
        y += kLineHeight;
    }
    l.text->endLayout();
    double textHeight = std::max(1, l.text->lineCount()) * kLineHeight;
    // At width 300 the text has 280. A last line of 240 plus 54 reserved makes 294, so one more
    // line of 22 is added. A single-line caption then stands 7 + 44 + 6 = 57 high.
    if (lastWidth + reservedWidth(time) > avail) textHeight += kLineHeight; // the box goes one line down
    l.textOrigin = QPointF(kPadSide, kPadTop);
    l.height = kPadTop + textHeight + kPadBottom;
    const QSizeF ts = BubbleTimeRow::size(time);
    l.timeOrigin = QPointF(width - kPadSide - ts.width(), l.height - kPadBottom - ts.height());
    return l;
}

void MediaCaption::paint(QPainter &p, const QPointF &origin, const Layout &l, const QColor &textColor,
                         const QColor &timeColor) {
    p.save();
    p.setPen(textColor);
    l.text->draw(&p, origin + l.textOrigin);
    p.restore();
    BubbleTimeRow::paint(p, origin + l.timeOrigin, l.time, timeColor, timeColor);
}

} // namespace lirune
