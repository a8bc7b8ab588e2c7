#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>

namespace lirune {

// Picture address → local file, for the whole application and the whole run:
// a view that comes back into sight, or a second view of the same address,
// draws the file in its first frame without asking the avatar cache store.
// At most 400 entries, oldest first out; putting an address again makes it
// the newest. Entries are replaced, never expired.
class AvatarFileMemo {
public:
    static constexpr int kCapacity = 400;
    static AvatarFileMemo &instance();

    // The remembered file when it still exists on disk (checked now).
    std::optional<QString> existingFile(const QString &url) const;
    bool contains(const QString &url) const { return _index.contains(url); }
    void put(const QString &url, const QString &file);
    int size() const { return int(_entries.size()); }
    QStringList urlsOldestFirst() const;
    void clear();

private:
    struct Entry {
        QString url;
        QString file;
    };
    std::list<Entry> _entries; // oldest first
    QHash<QString, std::list<Entry>::iterator> _index;
};

// Avatar pictures for views and list painters.
class AvatarImages {
public:
    // The picture of `file` decoded to cover px × px, when it is in memory.
    static QImage cached(const QString &file, int px);
    // Decodes `file` off the UI thread to cover px × px (centre square) and
    // keeps it in the memory image cache; a null image when it cannot be read.
    static QCoro::Task<QImage> decode(QString file, int px);
    // The local file of an address: from the avatar cache store, downloading
    // it there when missing; remembered in AvatarFileMemo. Nothing on failure.
    static QCoro::Task<std::optional<QString>> resolveFile(QString url);
};

} // namespace lirune
