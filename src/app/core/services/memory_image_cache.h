#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <list>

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
    explicit MemoryImageCache(qint64 budgetBytes = kDefaultBudgetBytes) : _budget(budgetBytes) {}

    // A null image when the key is not cached.
    QImage find(const QString &key);
    void insert(const QString &key, const QImage &image);
    void remove(const QString &key);
    // Empties this cache and Qt's pixmap cache.
    void clear();

    qint64 bytes() const { return _bytes; }
    int count() const { return int(_entries.size()); }

private:
    struct Entry {
        QString key;
        QImage image;
    };
    void evict();

    qint64 _budget;
    qint64 _bytes = 0;
    std::list<Entry> _entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> _index;
};

} // namespace lirune
