#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace lirune {

// Short texts of one font that the rows of a chat repeat over and over
// (times, reaction counts, emoji, labels): each is measured and shaped once,
// then its width is looked up and its glyphs are copied. The font is made
// again, and everything measured forgotten, when the application's font or
// the installed fonts change. GUI thread only.
class ShapedTexts {
public:
    explicit ShapedTexts(std::function<QFont()> makeFont);

    const QFont &font();
    const QFontMetricsF &metrics();
    double width(const QString &text);
    // Draws `text` in the painter's pen with the top of its line box at `topLeft`.
    void draw(QPainter &painter, const QPointF &topLeft, const QString &text);

private:
    void follow();

    std::function<QFont()> _makeFont;
    quint64 _fontsSeen = 0;
    QFont _font;
    std::optional<QFontMetricsF> _metrics;
    QHash<QString, double> _widths;
    QHash<QString, QStaticText> _glyphs;
};

// `text` in `font` shaped once into glyphs kept for painting without a
// transform (plain text, not rich text): what the painted rows cache.
QStaticText preparedStaticText(const QString &text, const QFont &font);

// Counts the changes of the application's font and of the installed fonts
// (starts watching on first use); what was measured with an older count is
// stale.
quint64 fontGeneration();

} // namespace lirune
