#include "core/services/memory_image_cache.h"

#include "core/services/chat_picture_budget.h"

#include <QGuiApplication>
#include <QPixmapCache>

namespace lirune {

MemoryImageCache &MemoryImageCache::instance() {
    static MemoryImageCache cache;
    return cache;
}

MemoryImageCache &MemoryImageCache::chatPictures() {
    static MemoryImageCache cache(std::function<qint64()>(&ChatPictureBudget::now));
    return cache;
}

QImage MemoryImageCache::find(const QString &key) {
    const QImage *image = _images.find(key);
    return image ? *image : QImage();
}

// An image dearer than the whole budget is not kept at all. A budget that
// follows the window is asked here: a window made smaller lets go of the
// pictures beyond its budget at the next insert.
void MemoryImageCache::insert(const QString &key, const QImage &image) {
    _images.remove(key);
    if (_budgetNow) _images.setBudget(_budgetNow());
    if (image.isNull() || image.sizeInBytes() > _images.budget()) return;
    _images.insert(key, image);
}

void MemoryImageCache::remove(const QString &key) { _images.remove(key); }

void MemoryImageCache::clear() {
    _images.clear();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) QPixmapCache::clear();
}

} // namespace lirune
