#pragma once

#include "core/utils/lru_cache.h"

#include <QImage>
#include <QString>
#include <functional>

namespace lirune {

// Decoded images kept in memory for the views that show them, up to a byte
// budget; the least recently used go first. Emptied at logout.
class MemoryImageCache {
public:
    static constexpr qint64 kDefaultBudgetBytes = 24LL * 1024 * 1024;

    // Avatars and other small network images.
    static MemoryImageCache &instance();
    // The pictures of chat bubbles, as decoded and as framed for their box.
    // Chat pictures are large and a long scroll meets hundreds of them: what
    // the window can show about twice stays decoded (ChatPictureBudget), the
    // rest comes back from the disk.
    static MemoryImageCache &chatPictures();
    explicit MemoryImageCache(qint64 budgetBytes = kDefaultBudgetBytes)
        : _images(budgetBytes, [](const QImage &image) { return qint64(image.sizeInBytes()); }) {}
    // A cache whose budget `budgetNow` says again before each insert.
    explicit MemoryImageCache(std::function<qint64()> budgetNow)
        : MemoryImageCache(budgetNow()) { _budgetNow = std::move(budgetNow); }

    // A null image when the key is not cached.
    QImage find(const QString &key);
    void insert(const QString &key, const QImage &image);
    void remove(const QString &key);
    // Empties this cache and Qt's pixmap cache.
    void clear();

    qint64 bytes() const { return _images.total(); }
    int count() const { return _images.count(); }
    qint64 budget() const { return _images.budget(); }

private:
    std::function<qint64()> _budgetNow; // empty: the budget is fixed
    LruCache<QImage> _images;
};

} // namespace lirune
