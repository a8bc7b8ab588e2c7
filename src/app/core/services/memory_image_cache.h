#pragma once

#include "core/utils/lru_cache.h"

#include <QImage>
#include <QString>

namespace lirune {

// Decoded images kept in memory for the views that show them, up to a byte
// budget; the least recently used go first. Emptied at logout.
class MemoryImageCache {
public:
    static constexpr qint64 kDefaultBudgetBytes = 24LL * 1024 * 1024;
    // Chat pictures are large and a long scroll meets hundreds of them: a
    // few screens' worth stay decoded, the rest come back from the disk.
    static constexpr qint64 kChatPictureBudgetBytes = 8LL * 1024 * 1024;

    // Avatars and other small network images.
    static MemoryImageCache &instance();
    // The pictures of chat bubbles, as decoded and as framed for their box.
    static MemoryImageCache &chatPictures();
    explicit MemoryImageCache(qint64 budgetBytes = kDefaultBudgetBytes)
        : _budget(budgetBytes), _images(budgetBytes, [](const QImage &image) { return qint64(image.sizeInBytes()); }) {}

    // A null image when the key is not cached.
    QImage find(const QString &key);
    void insert(const QString &key, const QImage &image);
    void remove(const QString &key);
    // Empties this cache and Qt's pixmap cache.
    void clear();

    qint64 bytes() const { return _images.total(); }
    int count() const { return _images.count(); }

private:
    qint64 _budget;
    LruCache<QImage> _images;
};

} // namespace lirune
