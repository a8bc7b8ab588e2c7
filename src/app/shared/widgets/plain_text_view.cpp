#include "shared/widgets/plain_text_view.h"

#include "core/theme/app_fonts.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace lirune {

PlainTextView::PlainTextView(QWidget *parent) : QWidget(parent), _font(theme::appFont(14)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PlainTextView::changed() {
    updateGeometry();
    update();
}

void PlainTextView::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    setAccessibleName(text);
    changed();
}

void PlainTextView::setTextFont(const QFont &font) {
    _font = font;
    changed();
}

void PlainTextView::setMaxLines(std::optional<int> lines) {
    _maxLines = lines;
    changed();
}

void PlainTextView::setOverflow(std::optional<Qt::TextElideMode> mode) {
    _overflow = mode;
    changed();
}

void PlainTextView::setAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
}

QStringList PlainTextView::visibleLines(int width) const {
    QStringList out;
    if (_text.isEmpty()) return out;
    const QFontMetricsF fm(_font);
    // Line feeds end lines; each paragraph wraps at the width.
    QString text = _text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1, width));
        lines << line;
    }
    layout.endLayout();
    const int limit = _maxLines ? std::max(1, *_maxLines) : int(lines.size());
    for (int i = 0; i < lines.size() && i < limit; ++i) {
        QString piece = text.mid(lines[i].textStart(), lines[i].textLength());
        const bool lastShown = i == limit - 1 && lines.size() > limit;
        if (lastShown) {
            // The rest of the text goes onto this line and is cut at the width.
            piece = text.mid(lines[i].textStart());
            piece.replace(QChar::LineSeparator, QLatin1Char(' '));
            const Qt::TextElideMode mode = _overflow.value_or(Qt::ElideNone);
            piece = mode == Qt::ElideNone ? piece : fm.elidedText(piece, mode, width);
        } else if (_overflow && *_overflow != Qt::ElideNone && _maxLines && lines[i].naturalTextWidth() > width) {
            piece = fm.elidedText(piece, *_overflow, width);
        }
        while (piece.endsWith(QChar::LineSeparator)) piece.chop(1);
        out << piece;
    }
    return out;
}

int PlainTextView::heightForWidth(int width) const {
    const QFontMetricsF fm(_font);
    const int lines = std::max<qsizetype>(1, visibleLines(width).size());
    return int(std::ceil(fm.lineSpacing() * lines));
}

QSize PlainTextView::sizeHint() const {
    const QFontMetricsF fm(_font);
    double widest = 0;
    for (const QString &line : _text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    const int w = int(std::ceil(widest)) + 1;
    return {w, heightForWidth(w)};
}

QSize PlainTextView::minimumSizeHint() const {
    const QFontMetricsF fm(_font);
    return {0, int(std::ceil(fm.lineSpacing()))};
}

QColor PlainTextView::textColor() const { return palette().color(QPalette::WindowText); }

void PlainTextView::paintEvent(QPaintEvent *) {
    if (_text.isEmpty()) return;
    QPainter p(this);
    p.setFont(_font);
    p.setPen(textColor());
    const QFontMetricsF fm(_font);
    const QStringList lines = visibleLines(width());
    const double total = fm.lineSpacing() * lines.size();
    double y = 0;
    if (_alignment & Qt::AlignVCenter) y = (height() - total) / 2.0;
    else if (_alignment & Qt::AlignBottom) y = height() - total;
    const Qt::Alignment h = _alignment & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        p.drawText(QRectF(0, y, width(), fm.lineSpacing()), int(h | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += fm.lineSpacing();
    }
}

} // namespace lirune
