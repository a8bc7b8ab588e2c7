#include "features/chat/widgets/message_bubble/bubble_path.h"

#include "core/utils/lru_cache.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace lirune {

namespace {

// A clockwise quarter arc of radius r around (cx, cy), starting at `fromDeg`
// (Qt's angles: 0 at 3 o'clock, counter-clockwise positive).
void bubbleArc(QPainterPath &path, double cx, double cy, double r, double fromDeg) {
    path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), fromDeg, -90);
}

} // namespace

QPainterPath rightTailedBubblePath(const QSizeF &size, bool isFirstInGroup, bool isLastInGroup) {
    const double w = size.width();
    const double h = size.height();
    const double r = isFirstInGroup ? 18 : 4;
    QPainterPath p;
    p.moveTo(18, 0);
    p.lineTo(w - r, 0);
    bubbleArc(p, w - r, r, r, 90); // to (w, r)
    if (!isLastInGroup) {
        p.lineTo(w, h - 4);
        bubbleArc(p, w - 4, h - 4, 4, 0); // to (w - 4, h)
    } else {
        p.lineTo(w, h - 16.765);
        p.cubicTo(w, h - 16.527, w - 0.006, h - 16.29, w - 0.016, h - 16.055);
        p.cubicTo(w - 0.069, h - 13.323, w - 0.01, h - 11.078, w + 0.157, h - 9.317);
        p.cubicTo(w + 0.325, h - 7.55, w + 0.601, h - 6.29, w + 0.971, h - 5.52);
        p.cubicTo(w + 1.665, h - 4.08, w + 3.156, h - 2.655, w + 5.491, h - 1.26);
        p.lineTo(w + 5.85, h - 1.049);
        p.cubicTo(w + 6.062, h - 0.9255, w + 6.138, h - 0.6514, w + 6.008, h - 0.4365);
        p.cubicTo(w + 5.933, h - 0.3144, w + 5.805, h - 0.2369, w + 5.665, h - 0.2236);
        p.cubicTo(w + 0.715, h + 0.244, w - 3.388, h - 0.863, w - 6.618, h - 3.565);
        p.cubicTo(w - 9.547, h - 1.334, w - 13.236, h, w - 17.245, h);
    }
    p.lineTo(18, h);
    bubbleArc(p, 18, h - 18, 18, 270); // to (0, h - 18)
    p.lineTo(0, 18);
    bubbleArc(p, 18, 18, 18, 180); // to (18, 0)
    p.closeSubpath();
    return p;
}

QPainterPath buildBubblePath(const QSizeF &size, bool isFirstInGroup, bool isLastInGroup, bool isMine) {
    QPainterPath own = rightTailedBubblePath(size, isFirstInGroup, isLastInGroup);
    if (isMine) return own;
    return QTransform(-1, 0, 0, 1, size.width(), 0).map(own);
}

QPainterPath roundedBubblePath(const QRectF &box, const BubbleCorners &c) {
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath p;
    p.moveTo(x + c.topLeft, y);
    p.lineTo(x + w - c.topRight, y);
    bubbleArc(p, x + w - c.topRight, y + c.topRight, c.topRight, 90);
    p.lineTo(x + w, y + h - c.bottomRight);
    bubbleArc(p, x + w - c.bottomRight, y + h - c.bottomRight, c.bottomRight, 0);
    p.lineTo(x + c.bottomLeft, y + h);
    bubbleArc(p, x + c.bottomLeft, y + h - c.bottomLeft, c.bottomLeft, 270);
    p.lineTo(x, y + c.topLeft);
    bubbleArc(p, x + c.topLeft, y + c.topLeft, c.topLeft, 180);
    p.closeSubpath();
    return p;
}

void BubbleBackgroundPainter::paintShadow(QPainter &painter, const QPainterPath &outline) {
    // A low elevation: the outline twice, a little lower each time, so the
    // shadow shows below the bubble and fades out (about black at 12 % at
    // the edge). Fills only: a stroked halo costs twenty times as much.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 12));
    painter.drawPath(outline.translated(0, 1.5));
    painter.setBrush(QColor(0, 0, 0, 19));
    painter.drawPath(outline.translated(0, 0.75));
    painter.restore();
}

namespace {

// Painted bubbles and rounded shadows are drawn once per size, flags, colour
// and pixel ratio and then copied: a large translucent fill (the shadow) is
// many times dearer than copying the finished picture, and a bubble is
// painted in every frame while it scrolls by.
constexpr int kBubbleMarginSide = 8;   // the tail reaches ~6.1 px out
constexpr int kShadowMarginBottom = 3; // the shadow reaches 1.5 px below the box

QImage transparentPicture(const QSizeF &logical, qreal dpr) {
    QImage image(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// A cache key made of the values' bytes: looked up on every paint, so
// nothing is formatted as text.
template <class... Values>
QString bubblePictureKey(const Values &...values) {
    constexpr size_t bytes = (sizeof(Values) + ...);
    static_assert(bytes % sizeof(QChar) == 0);
    QString key(qsizetype(bytes / sizeof(QChar)), Qt::Uninitialized);
    char *at = reinterpret_cast<char *>(key.data());
    ((std::memcpy(at, &values, sizeof(Values)), at += sizeof(Values)), ...);
    return key;
}

QImage cachedBubblePicture(const QSizeF &size, bool first, bool last, bool mine, QRgb color, qreal dpr) {
    // Up to 3 MiB of pictures.
    static LruCache<QImage> cache(3LL * 1024 * 1024, [](const QImage &image) { return image.sizeInBytes(); });
    const quint32 flags = quint32(first) | quint32(last) << 1 | quint32(mine) << 2;
    const QString key = bubblePictureKey(size.width(), size.height(), dpr, flags, quint32(color));
    if (const QImage *hit = cache.find(key)) return *hit;
    QImage image = transparentPicture(QSizeF(size.width() + 2 * kBubbleMarginSide, size.height() + kShadowMarginBottom), dpr);
    {
        QPainter p(&image);
        const QPainterPath outline = buildBubblePath(size, first, last, mine).translated(kBubbleMarginSide, 0);
        BubbleBackgroundPainter::paintShadow(p, outline);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        p.drawPath(outline);
    }
    cache.insert(key, image);
    return image;
}

QImage cachedRoundedShadow(const QSizeF &size, const BubbleCorners &corners, qreal dpr) {
    static LruCache<QImage> cache(32); // shadows of 32 sizes
    const QString key = bubblePictureKey(size.width(), size.height(), dpr, double(corners.topLeft),
                                         double(corners.topRight), double(corners.bottomRight),
                                         double(corners.bottomLeft));
    if (const QImage *hit = cache.find(key)) return *hit;
    QImage image = transparentPicture(QSizeF(size.width(), size.height() + kShadowMarginBottom), dpr);
    {
        QPainter p(&image);
        BubbleBackgroundPainter::paintShadow(p, roundedBubblePath(QRectF(QPointF(0, 0), size), corners));
    }
    cache.insert(key, image);
    return image;
}

} // namespace

void BubbleBackgroundPainter::paintRounded(QPainter &painter, const QRectF &box, const QColor &fill,
                                           const BubbleCorners &corners) {
    paintRoundedShadow(painter, box, corners);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(roundedBubblePath(box, corners));
    painter.restore();
}

void BubbleBackgroundPainter::paint(QPainter &painter, const QRectF &box) const {
    const QTransform &t = painter.worldTransform();
    if (t.type() <= QTransform::TxTranslate && box.width() > 0 && box.height() > 0) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage picture =
            cachedBubblePicture(box.size(), _isFirstInGroup, _isLastInGroup, _isMine, _color.rgba(), dpr);
        painter.drawImage(box.topLeft() - QPointF(kBubbleMarginSide, 0), picture);
        return;
    }
    const QPainterPath outline =
        buildBubblePath(box.size(), _isFirstInGroup, _isLastInGroup, _isMine).translated(box.topLeft());
    paintShadow(painter, outline);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawPath(outline);
    painter.restore();
}

void BubbleBackgroundPainter::paintRoundedShadow(QPainter &painter, const QRectF &box, const BubbleCorners &corners) {
    if (painter.worldTransform().type() > QTransform::TxTranslate || box.isEmpty()) {
        paintShadow(painter, roundedBubblePath(box, corners));
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(box.topLeft(), cachedRoundedShadow(box.size(), corners, dpr));
}

bool BubbleBackgroundPainter::shouldRepaint(const BubbleBackgroundPainter &previous) const {
    return !(previous._color == _color && previous._isMine == _isMine &&
             previous._isFirstInGroup == _isFirstInGroup && previous._isLastInGroup == _isLastInGroup);
}

} // namespace lirune
