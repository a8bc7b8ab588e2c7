/*
 * Paints a chat background as a stack of base, optional picture and tinted pattern.
 * `setBackground()` turns the setting into layers and starts loading the picture and the pattern,
 * each in a coroutine whose slow work runs on a worker thread. When a result arrives it is stored,
 * the composed image is marked stale and a repaint is asked for. `composed()` redraws the stack
 * only when stale or of the wrong size, and `paintEvent()` and `paintArea()` copy from it.
 * Finished patterns are shared by all widgets through a process-wide cache.
 */
#include "features/chat/widgets/chat_background_widget.h"

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace lirune {

namespace {

// The pattern is rendered at a size rounded up to this step, so resizing the
// window re-renders it only now and then.
constexpr int kPatternStep = 128;

// The pattern scaled to cover `size`, centred, only the part inside `size`
// rendered, in one tint (off the UI thread).
QImage renderChatPattern(QSize size, QRgb tint) {
    QImageReader reader(QString::fromLatin1(ChatBackgroundWidget::kPatternAsset));
    const QSize natural = reader.size();
    if (!natural.isValid() || size.isEmpty()) return {};
    // The larger ratio makes the pattern cover both sides. A 512 × 512 pattern for 1024 × 768 gets
    // scale 2, becomes 1024 × 1024, and the clip keeps the 768 rows starting at y 128.
    const double scale = std::max(double(size.width()) / natural.width(), double(size.height()) / natural.height());
    const QSize scaled(int(std::ceil(natural.width() * scale)), int(std::ceil(natural.height() * scale)));
    reader.setScaledSize(scaled);
    reader.setScaledClipRect(QRect(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size));
    QImage image = reader.read();
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // SourceIn keeps the pattern's own alpha and replaces its colour. The tint is forced opaque
    // because the strength is applied later, from `patternOpacity`.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), QColor::fromRgba(tint | 0xFF000000));
    return image;
}

// Rendered patterns, shared by every background view of the process: a new
// conversation screen of the same size and tint finds its pattern ready, and
// two asking at once share one rendering.
struct ChatPatternCache {
    QHash<QString, QImage> done; // the last few
    QHash<QString, SharedFuture<QImage>> running;
};
// There is no lock: only the callers and the coroutine below touch the cache, never the worker
// function, so keep its use on the UI thread.
ChatPatternCache &chatPatternCache() {
    static ChatPatternCache cache;
    return cache;
}

// Joins a rendering already under way for `key` or starts one. It doesn't look in `done`;
// `requestPattern()` does that before calling.
SharedFuture<QImage> chatPattern(const QString &key, QSize size, QRgb tint) {
    ChatPatternCache &cache = chatPatternCache();
    if (auto it = cache.running.constFind(key); it != cache.running.constEnd()) return *it;
    Completer<QImage> completer;
    cache.running.insert(key, completer.future());
    // Everything is passed as a parameter and nothing captured, since a coroutine copies its
    // parameters into its frame, while the captures would die with this temporary lambda at the
    // end of the statement.
    [](Completer<QImage> completer, QString key, QSize size, QRgb tint) -> QCoro::Task<void> {
        QFuture<QImage> work = QtConcurrent::run([size, tint] { return renderChatPattern(size, tint); });
        QImage image = co_await work;
        ChatPatternCache &c = chatPatternCache();
        // The move from `running` to `done` comes before `complete()`, so whoever is woken by it
        // already finds the cache up to date.
        c.running.remove(key);
        // Holds three patterns at most; a fourth drops them all first. Widgets using a dropped one
        // keep it, as QImage shares its data by reference count.
        if (c.done.size() >= 3) c.done.clear();
        c.done.insert(key, image);
        completer.complete(image);
    }(completer, key, size, tint);
    return completer.future();
}

// `start` and `end` are fractions of `area`: (0.5, 0) to (0.5, 1) over 800 × 600 at the origin
// gives a line from (400, 0) to (400, 600).
QLinearGradient chatGradientBrush(const theme::ChatGradient &g, const QRectF &area) {
    QLinearGradient lg(area.left() + g.start.x() * area.width(), area.top() + g.start.y() * area.height(),
                       area.left() + g.end.x() * area.width(), area.top() + g.end.y() * area.height());
    const int n = int(g.colors.size());
    // Colours are spread evenly, three of them at 0, 0.5 and 1. A single colour is set at 0 to
    // avoid dividing by zero.
    for (int i = 0; i < n; ++i) lg.setColorAt(n == 1 ? 0.0 : double(i) / (n - 1), QColor::fromRgba(g.colors[i]));
    return lg;
}

} // namespace

struct ChatBackgroundWidget::Impl {
    QImage composed;      // base, picture and pattern of the whole area, ready to copy
    // Must be cleared whenever the layers, the picture or the pattern change, or the old image
    // keeps being copied.
    bool composedValid = false;
    QImage pattern;       // rendered for patternKey
    QString patternKey;   // size and tint
    // Empty when no render is awaited. A finished render is accepted only if its key still equals
    // this one.
    QString pendingKey;   // a render running for this key
    QImage picture;       // the picture of an image background
    QString picturePath;  // the path `picture` (or its load) belongs to
    Lifetime lifetime;
};

ChatBackgroundWidget::ChatBackgroundWidget(QWidget *parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("chatBackground"));
    // Tells Qt not to clear the area before painting, which requires `paintEvent()` to fill every
    // exposed pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _layers = layersFor(_background, _isDark);
}

// Defined here because the unique_ptr needs the complete `Impl` to delete it.
ChatBackgroundWidget::~ChatBackgroundWidget() = default;

theme::ChatGradient ChatBackgroundWidget::defaultGradient(bool isDark) {
    theme::ChatGradient g;
    g.start = QPointF(0.5, 0);
    g.end = QPointF(0.5, 1);
    if (isDark) g.colors = {0xFF1A1A2E, 0xFF16213E};
    else g.colors = {0xFFE8D5E0, 0xFFD4C5E0, 0xFFC5D0E8};
    return g;
}

ChatBackgroundWidget::Layers ChatBackgroundWidget::layersFor(const theme::ChatBackground &bg, bool isDark) {
    using theme::ChatBackgroundType;
    Layers l;
    // Shared by three cases: the gradient type, the pattern type, which ignores any gradient of
    // its own, and an image background without a path.
    const auto gradientLayers = [&](const std::optional<theme::ChatGradient> &g) {
        l.base = Layers::Base::gradient;
        l.gradient = g ? *g : defaultGradient(isDark);
        l.patternTint = Qt::white;
        l.patternOpacity = isDark ? 0.08 : 0.15;
    };
    switch (bg.type) {
    case ChatBackgroundType::solid: {
        l.base = Layers::Base::color;
        // The default grey is a light-theme colour: in the dark theme the
        // background nobody chose follows the theme, as a missing colour does.
        const bool themed = !bg.color || (isDark && bg.color == theme::ChatBackground::defaultValue().color);
        l.color = !themed ? QColor::fromRgba(*bg.color) : (isDark ? QColor(Qt::black) : QColor::fromRgba(0xFFDFE7EB));
        // The pattern contrasts with the base: black in the dark theme gets a white pattern at
        // 0.06, the light default grey a black one at 0.12.
        const bool whitePattern = relativeLuminance(l.color) < 0.5;
        l.patternTint = whitePattern ? QColor(Qt::white) : QColor(Qt::black);
        l.patternOpacity = whitePattern ? 0.06 : 0.12;
        break;
    }
    case ChatBackgroundType::gradient: gradientLayers(bg.gradient); break;
    case ChatBackgroundType::pattern: gradientLayers(std::nullopt); break;
    case ChatBackgroundType::image:
        if (!bg.imagePath || bg.imagePath->isEmpty()) {
            gradientLayers(bg.gradient);
            break;
        }
        l.base = Layers::Base::image;
        l.imagePath = *bg.imagePath;
        l.imageOpacity = isDark ? 0.30 : 0.80;
        // Drawn beneath the picture, so it fills the area during loading and shows through
        // afterwards, as the picture is never fully opaque.
        l.gradient = defaultGradient(isDark);
        l.patternTint = isDark ? QColor(Qt::white) : QColor(Qt::black);
        l.patternOpacity = 0.10;
        break;
    }
    return l;
}

void ChatBackgroundWidget::setBackground(const theme::ChatBackground &background, bool isDark) {
    if (background == _background && isDark == _isDark) return;
    _background = background;
    _isDark = isDark;
    // Must come before the two requests, which read the path and the tint from `_layers`.
    _layers = layersFor(background, isDark);
    d->composedValid = false;
    requestImage();
    requestPattern();
    update();
}

// False while a newer pattern is awaited, even though the previous one is still being drawn.
bool ChatBackgroundWidget::patternReady() const { return !d->pattern.isNull() && d->pendingKey.isEmpty(); }

bool ChatBackgroundWidget::pictureReady() const { return _layers.base != Layers::Base::image || !d->picture.isNull(); }

void ChatBackgroundWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    d->composedValid = false;
    // Only the pattern depends on the size; the picture is kept as loaded and scaled when
    // composing.
    requestPattern();
}

void ChatBackgroundWidget::requestPattern() {
    if (width() <= 0 || height() <= 0) return;
    const qreal dpr = devicePixelRatioF();
    // Sizes are in device pixels, rounded up to the step. At 1000 × 700 with a ratio of 1.5, 1500
    // × 1050 becomes 1536 × 1152, and with a white tint the key is "1536x1152-ffffffff".
    const QSize want(int(std::ceil(width() * dpr / kPatternStep)) * kPatternStep,
                     int(std::ceil(height() * dpr / kPatternStep)) * kPatternStep);
    const QRgb tint = _layers.patternTint.rgba();
    const QString key = QStringLiteral("%1x%2-%3").arg(want.width()).arg(want.height()).arg(tint, 8, 16);
    if (key == d->patternKey || key == d->pendingKey) return;
    if (auto it = chatPatternCache().done.constFind(key); it != chatPatternCache().done.constEnd()) {
        d->pattern = *it;
        d->patternKey = key;
        // Clearing the pending key makes a render still on its way fail the key check, so it can't
        // replace this pattern.
        d->pendingKey.clear();
        d->composedValid = false;
        update();
        return;
    }
    d->pendingKey = key;
    auto alive = d->lifetime.guard();
    QPointer<ChatBackgroundWidget> self(this);
    [](QPointer<ChatBackgroundWidget> self, Lifetime::Guard alive, SharedFuture<QImage> rendering,
       QString key) -> QCoro::Task<void> {
        QImage image = co_await rendering;
        // The widget may be gone by now, or may want another size or tint. The render isn't wasted
        // then, as it stays in the shared cache.
        if (!alive || !self || self->d->pendingKey != key) co_return;
        self->d->pendingKey.clear();
        self->d->pattern = std::move(image);
        self->d->patternKey = key;
        self->d->composedValid = false;
        self->update();
    }(self, alive, chatPattern(key, want, tint), key);
}

void ChatBackgroundWidget::requestImage() {
    if (_layers.base != Layers::Base::image) {
        d->picture = QImage();
        d->picturePath.clear();
        return;
    }
    // Equal paths mean the picture is loaded or its load has been started, so no second one is
    // begun.
    if (_layers.imagePath == d->picturePath) return;
    d->picturePath = _layers.imagePath;
    d->picture = QImage();
    QPointer<ChatBackgroundWidget> self(this);
    [](QPointer<ChatBackgroundWidget> self, QString path) -> QCoro::Task<void> {
        QString file = path;
        // The prefix matches https as well. Any other path is looked up in the Qt resources, with
        // or without a leading slash: "/a/b.png" and "a/b.png" both become ":/a/b.png".
        if (path.startsWith(QLatin1String("http"))) {
            auto fetching = ChatImageCacheManager::_instance().getSingleFile(path);
            const std::optional<QString> got = co_await std::move(fetching);
            if (!self || !got) co_return;
            file = *got;
        } else {
            file = QStringLiteral(":/") + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
        }
        // Decoding runs on a worker thread, which QImage allows, so a large picture doesn't hold
        // up the UI.
        QFuture<QImage> work = QtConcurrent::run([file] { return QImage(file); });
        QImage image = co_await work;
        // If another path was set during the load, this result is dropped and the newer load fills
        // `picture`.
        if (!self || self->d->picturePath != path) co_return;
        self->d->picture = std::move(image);
        self->d->composedValid = false;
        self->update();
    }(self, _layers.imagePath);
}

// `whole` is where the full widget lies in target coordinates. With `source` at (0, 100) and
// `target` at (0, 0) its top is −100, so gradient, picture and pattern line up with the rest of
// the background.
void ChatBackgroundWidget::paintLayers(QPainter &p, const QRectF &target, const QRectF &source) {
    // `source` is the part of this widget's area drawn into `target`.
    const QRectF whole(-source.left() + target.left(), -source.top() + target.top(), width(), height());
    p.save();
    p.setClipRect(target);
    switch (_layers.base) {
    case Layers::Base::color: p.fillRect(target, _layers.color); break;
    case Layers::Base::gradient: p.fillRect(target, chatGradientBrush(_layers.gradient, whole)); break;
    case Layers::Base::image:
        p.fillRect(target, chatGradientBrush(_layers.gradient, whole));
        if (!d->picture.isNull()) {
            const QSizeF img = d->picture.size();
            // Scales to cover: a 400 × 400 picture over 800 × 600 gets scale 2 and is drawn 800 ×
            // 800, with 100 px cut off at top and bottom by the clip.
            const double scale = std::max(whole.width() / img.width(), whole.height() / img.height());
            const QSizeF drawn = img * scale;
            p.setOpacity(_layers.imageOpacity);
            p.drawImage(QRectF(whole.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), d->picture);
            p.setOpacity(1);
        }
        break;
    }
    if (!d->pattern.isNull()) {
        // Cover the whole area, centred; the overflow is cut off.
        const QSizeF img = d->pattern.size();
        // The pattern is in device pixels and `whole` in logical ones, so this usually shrinks it:
        // 1536 × 1152 over 1000 × 700 is drawn 1000 × 750, losing 25 px above and below.
        const double scale = std::max(whole.width() / img.width(), whole.height() / img.height());
        const QSizeF drawn = img * scale;
        p.setOpacity(_layers.patternOpacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(whole.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), d->pattern);
    }
    p.restore();
}

const QImage &ChatBackgroundWidget::composed() {
    // The layers are drawn once per size, background and pattern; a scroll of
    // the list above then only copies the part it uncovers.
    const qreal dpr = devicePixelRatioF();
    const QSize px(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // Comparing sizes in device pixels also catches a move to a screen with another pixel ratio,
    // not just a resize.
    if (!d->composedValid || d->composed.size() != px) {
        d->composed = QImage(px, QImage::Format_RGB32);
        // Set before the painter is created, so `paintLayers()` can work in logical coordinates.
        d->composed.setDevicePixelRatio(dpr);
        QPainter p(&d->composed);
        paintLayers(p, QRectF(rect()), QRectF(rect()));
        d->composedValid = true;
    }
    return d->composed;
}

// Draws at the painter's origin, so the caller translates first. `area` is in this widget's
// logical coordinates, while the source rectangle counts image pixels: at a ratio of 2, (10, 20,
// 100 × 50) reads (20, 40, 200 × 100).
void ChatBackgroundWidget::paintArea(QPainter &painter, const QRect &area) {
    painter.drawImage(QRectF(0, 0, area.width(), area.height()), composed(), QRectF(area.topLeft() * devicePixelRatioF(), area.size() * devicePixelRatioF()));
}

// Lets another widget paint the piece of background that lies behind it. `target` is in the
// coordinates of `over`, and the mapping goes through the window, so both widgets must be in the
// same one.
void ChatBackgroundWidget::paintUnder(QPainter &painter, const QWidget *over, const QRect &target) {
    const QPoint origin = mapFrom(window(), over->mapTo(window(), target.topLeft()));
    painter.save();
    painter.translate(target.topLeft());
    paintArea(painter, QRect(origin, target.size()));
    painter.restore();
}

void ChatBackgroundWidget::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const QRect r = event->rect();
    // Copies just the exposed rectangle, with the source again in device pixels.
    p.drawImage(r, composed(), QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

} // namespace lirune
