#include "shared/widgets/rounded_rect_images.h"

#include <QHash>
#include <QPainter>
#include <cmath>
#include <list>

namespace lirune {

namespace {

struct RoundedRectCache {
    struct Entry {
        QString key;
        QImage image;
    };
    std::list<Entry> order; // most recently used first
    QHash<QString, std::list<Entry>::iterator> index;
    qint64 bytes = 0;
};

RoundedRectCache &roundedRectCache() {
    static RoundedRectCache cache;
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
    RoundedRectCache &cache = roundedRectCache();
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        cache.order.splice(cache.order.begin(), cache.order, *it);
        return cache.order.front().image;
    }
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
    cache.order.push_front({key, image});
    cache.index.insert(key, cache.order.begin());
    cache.bytes += image.sizeInBytes();
    while (cache.bytes > kBudgetBytes && cache.order.size() > 1) {
        cache.bytes -= cache.order.back().image.sizeInBytes();
        cache.index.remove(cache.order.back().key);
        cache.order.pop_back();
    }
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
