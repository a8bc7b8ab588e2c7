/*
 * Keeps measured widths and prepared glyphs per text for one font and throws them away when fonts
 * change. A global counter rises with each font change noticed, and every public call of
 * `ShapedTexts` first compares it with the value it last saw. No cache has to be told of a change;
 * it catches up on its next use.
 */
#include "features/chat/widgets/message_bubble/shaped_texts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

namespace lirune {

namespace {

// Texts kept per font before the oldest are let go (all at once: the ones
// still shown come back on their next paint).
constexpr qsizetype kShapedTextsWidthLimit = 4096;
constexpr qsizetype kShapedTextsGlyphLimit = 512;

// Starts at 1, so a new `ShapedTexts`, which has seen 0, counts as outdated.
quint64 shapedTextsFontCount = 1;

// Sees the application's font change (sent to the application object) and
// the installed fonts change.
class ShapedTextsFontWatch final : public QObject {
public:
    explicit ShapedTextsFontWatch(QObject *app) : QObject(app) {
        app->installEventFilter(this);
        if (auto *gui = qobject_cast<QGuiApplication *>(app))
            connect(gui, &QGuiApplication::fontDatabaseChanged, this, [] { ++shapedTextsFontCount; });
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A filter on the application object sees the events of all objects, so the test on
        // `watched` keeps one change from being counted for other receivers too.
        if (event->type() == QEvent::ApplicationFontChange && watched == parent()) ++shapedTextsFontCount;
        return false;
    }
};

} // namespace

quint64 fontGeneration() {
    static QObject *watching = nullptr;
    // Before the application object exists nothing is installed, and the next call tries again.
    if (!watching && QCoreApplication::instance()) watching = new ShapedTextsFontWatch(QCoreApplication::instance());
    return shapedTextsFontCount;
}

QStaticText preparedStaticText(const QString &text, const QFont &font) {
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the font and the untransformed state used for drawing; a different one would
    // force the layout to be done again.
    st.prepare(QTransform(), font);
    return st;
}

ShapedTexts::ShapedTexts(std::function<QFont()> makeFont) : _makeFont(std::move(makeFont)) {}

void ShapedTexts::follow() {
    const quint64 now = fontGeneration();
    if (_fontsSeen == now && _metrics) return;
    _fontsSeen = now;
    _font = _makeFont();
    _metrics.emplace(_font);
    _widths.clear();
    _glyphs.clear();
}

const QFont &ShapedTexts::font() {
    follow();
    return _font;
}

const QFontMetricsF &ShapedTexts::metrics() {
    follow();
    return *_metrics;
}

double ShapedTexts::width(const QString &text) {
    follow();
    auto it = _widths.constFind(text);
    if (it != _widths.constEnd()) return *it;
    if (_widths.size() >= kShapedTextsWidthLimit) _widths.clear();
    const double w = _metrics->horizontalAdvance(text);
    _widths.insert(text, w);
    return w;
}

void ShapedTexts::draw(QPainter &p, const QPointF &topLeft, const QString &text) {
    follow();
    auto it = _glyphs.find(text);
    if (it == _glyphs.end()) {
        // Cleared before the insertion, so that `it` points at an entry that survives.
        if (_glyphs.size() >= kShapedTextsGlyphLimit) _glyphs.clear();
        it = _glyphs.insert(text, preparedStaticText(text, _font));
    }
    p.setFont(_font);
    p.drawStaticText(topLeft, *it);
}

} // namespace lirune
