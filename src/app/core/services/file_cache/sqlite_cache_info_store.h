#pragma once

#include "core/services/file_cache/cache_info_store.h"

#include <memory>

namespace lirune {

class SqliteEngine;

// The default store of a file cache: a small SQLite file on its own engine thread.
class SqliteCacheInfoStore final : public CacheInfoStore {
public:
    explicit SqliteCacheInfoStore(const QString &filePath);
    ~SqliteCacheInfoStore() override;

    DbFuture<std::optional<CacheObject>> get(const QString &key) override;
    DbFuture<void> put(const CacheObject &object) override;
    DbFuture<void> remove(const QStringList &keys) override;
    DbFuture<void> removeIfUnchanged(const QList<CacheObject> &objects) override;
    DbFuture<QList<CacheObject>> all() override;
    DbFuture<void> clear() override;

private:
    std::unique_ptr<SqliteEngine> _engine;
};

} // namespace lirune
