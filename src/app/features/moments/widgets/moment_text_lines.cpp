/*
 * Breaks a text into display lines with QTextLayout, then cuts each line out of the text by its
 * start and length, and gives the last one an ellipsis if text is left over.
 */
#include "features/moments/widgets/moment_text_lines.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace lirune {

QStringList momentTextLines(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) return lines;
    QString flat = text;
    // One character replaces one, so offsets stay valid, and the layout breaks lines at the
    // separator.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
        // One line beyond the limit is laid out just to learn that more follows: with maxLines 3
        // the loop stops at the fourth.
        if (maxLines > 0 && spans.size() > maxLines) break;
    }
    layout.endLayout();
    const bool cut = maxLines > 0 && spans.size() > maxLines;
    const qsizetype shown = cut ? maxLines : spans.size();
    const QFontMetrics fm(font);
    for (qsizetype i = 0; i < shown; ++i) {
        QString part = flat.mid(spans[i].first, spans[i].second);
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back() == QLatin1Char(' ')))
            part.chop(1);
        if (cut && i == shown - 1) {
            QString rest = flat.mid(spans[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            // Elide what remains, so the line keeps as much as fits before the mark.
            const QString elided = fm.elidedText(rest, Qt::ElideRight, width);
            // The rest may fit whole when a line break caused the cut: "a\nb" at one line gives "a
            // b" with no mark, so "a" gets one here.
            part = elided.endsWith(QChar(0x2026)) ? elided : part + QChar(0x2026);
        }
        lines.append(part);
    }
    return lines;
}

} // namespace lirune
