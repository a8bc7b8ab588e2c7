#pragma once

#include "core/services/file_cache/cache_info_store.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;

namespace lirune {

// A file cache's store kept as one JSON file. The objects live in memory on
// the GUI thread; the file is read once off the GUI thread, and rewritten
// there (atomically) after changes, one write at a time.
class JsonCacheInfoStore final : public CacheInfoStore {
public:
    explicit JsonCacheInfoStore(const QString &filePath);
    ~JsonCacheInfoStore() override;

    DbFuture<std::optional<CacheObject>> get(const QString &key) override;
    DbFuture<void> put(const CacheObject &object) override;
    DbFuture<void> remove(const QStringList &keys) override;
    DbFuture<void> removeIfUnchanged(const QList<CacheObject> &objects) override;
    DbFuture<QList<CacheObject>> all() override;
    DbFuture<void> clear() override;

    QString filePath() const { return _path; }

private:
    // Runs op once the file has been read (at once when it has).
    template <typename T>
    DbFuture<T> whenLoaded(std::function<DbResult<T>()> op);
    void startLoad();
    void changed();
    void startSave();

    QString _path;
    QHash<QString, CacheObject> _objects;
    bool _loaded = false;
    bool _loading = false;
    std::vector<std::function<void()>> _waiting;
    bool _saving = false;
    bool _saveAgain = false;
    bool _dirty = false;
    std::unique_ptr<QThreadPool> _io;
    std::unique_ptr<QObject> _context;
};

} // namespace lirune
