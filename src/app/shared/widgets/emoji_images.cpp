#include "shared/widgets/emoji_images.h"

#include "core/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <list>

namespace lirune {

namespace {

struct EmojiImageCache {
    std::list<QString> order; // most recently used first
    QHash<QString, std::pair<QImage, std::list<QString>::iterator>> images;
};

EmojiImageCache &emojiImageCache() {
    static EmojiImageCache cache;
    return cache;
}

} // namespace

QImage EmojiImages::image(const QString &emoji, double pixelSize, qreal dpr) {
    const QString key = emoji + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|') + QString::number(dpr);
    EmojiImageCache &cache = emojiImageCache();
    if (auto it = cache.images.find(key); it != cache.images.end()) {
        cache.order.splice(cache.order.begin(), cache.order, it->second);
        return it->first;
    }
    QFont font = theme::appFont(pixelSize);
    font.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    const QFontMetricsF fm(font);
    const QSizeF logical(std::max(1.0, std::ceil(fm.horizontalAdvance(emoji))), std::ceil(fm.height()));
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(font);
        p.drawText(QRectF(QPointF(0, 0), logical), Qt::AlignCenter, emoji);
    }
    cache.order.push_front(key);
    cache.images.insert(key, {image, cache.order.begin()});
    while (cache.images.size() > kCapacity) {
        cache.images.remove(cache.order.back());
        cache.order.pop_back();
    }
    return image;
}

} // namespace lirune
