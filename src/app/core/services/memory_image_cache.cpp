#include "core/services/memory_image_cache.h"

#include <QGuiApplication>
#include <QPixmapCache>

namespace lirune {

MemoryImageCache &MemoryImageCache::instance() {
    static MemoryImageCache cache;
    return cache;
}

MemoryImageCache &MemoryImageCache::chatPictures() {
    static MemoryImageCache cache(kChatPictureBudgetBytes);
    return cache;
}

QImage MemoryImageCache::find(const QString &key) {
    auto it = _index.find(key);
    if (it == _index.end()) return QImage();
    _entries.splice(_entries.begin(), _entries, *it);
    return _entries.front().image;
}

void MemoryImageCache::insert(const QString &key, const QImage &image) {
    remove(key);
    if (image.isNull() || image.sizeInBytes() > _budget) return;
    _entries.push_front(Entry{key, image});
    _index.insert(key, _entries.begin());
    _bytes += image.sizeInBytes();
    evict();
}

void MemoryImageCache::remove(const QString &key) {
    auto it = _index.find(key);
    if (it == _index.end()) return;
    _bytes -= (*it)->image.sizeInBytes();
    _entries.erase(*it);
    _index.erase(it);
}

void MemoryImageCache::clear() {
    _entries.clear();
    _index.clear();
    _bytes = 0;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) QPixmapCache::clear();
}

void MemoryImageCache::evict() {
    while (_bytes > _budget && !_entries.empty()) {
        const Entry &last = _entries.back();
        _bytes -= last.image.sizeInBytes();
        _index.remove(last.key);
        _entries.pop_back();
    }
}

} // namespace lirune
