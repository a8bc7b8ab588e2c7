#include "shared/widgets/rounded_rect_images.h"

#include "core/utils/lru_cache.h"

#include <QPainter>
#include <cmath>

namespace lirune {

namespace {

LruCache<QImage> &roundedRectCache() {
    static LruCache<QImage> cache(RoundedRectImages::kBudgetBytes,
                                  [](const QImage &image) { return qint64(image.sizeInBytes()); });
    return cache;
}

} // namespace

QImage RoundedRectImages::image(const QSizeF &size, double radius, const QColor &fill, const QColor &outline, qreal dpr) {
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(fill.rgba(), 8, 16)
                            .arg(outline.isValid() ? outline.rgba() : 0u, 8, 16)
                            .arg(dpr);
    LruCache<QImage> &cache = roundedRectCache();
    if (const QImage *hit = cache.find(key)) return *hit;
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(0, 0), size);
        if (outline.isValid() && outline.alpha() > 0) {
            QPen pen(outline, 1);
            pen.setCosmetic(true);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(fill);
        const double inset = outline.isValid() && outline.alpha() > 0 ? 0.5 : 0.0;
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    cache.insert(key, image);
    return image;
}

void RoundedRectImages::paint(QPainter &painter, const QRectF &rect, double radius, const QColor &fill,
                              const QColor &outline) {
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(rect.topLeft(), image(rect.size(), radius, fill, outline, dpr));
}

} // namespace lirune
