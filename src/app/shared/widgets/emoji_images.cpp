/*
 * Renders emoji text into transparent images and keeps them in one process-wide LRU cache. A
 * lookup either returns the stored image or draws, stores and returns a new one.
 */
#include "shared/widgets/emoji_images.h"

#include "core/theme/app_fonts.h"
#include "core/utils/lru_cache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lirune {

namespace {

LruCache<QImage> &emojiImageCache() {
    static LruCache<QImage> cache(EmojiImages::kCapacity);
    return cache;
}

} // namespace

QImage EmojiImages::image(const QString &emoji, double pixelSize, qreal dpr) {
    // Size and pixel ratio belong to the key because both change the pixels: 20 px at ratio 1 and
    // at ratio 2 need separate images.
    const QString key = emoji + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|') + QString::number(dpr);
    LruCache<QImage> &cache = emojiImageCache();
    if (const QImage *hit = cache.find(key)) return *hit;
    QFont font = theme::appFont(pixelSize);
    font.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    const QFontMetricsF fm(font);
    // The minimum width of 1 keeps text without any advance from producing a null image.
    const QSizeF logical(std::max(1.0, std::ceil(fm.horizontalAdvance(emoji))), std::ceil(fm.height()));
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(font);
        p.drawText(QRectF(QPointF(0, 0), logical), Qt::AlignCenter, emoji);
    }
    cache.insert(key, image);
    return image;
}

} // namespace lirune
