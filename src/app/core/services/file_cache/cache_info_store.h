#pragma once

#include "core/json/timestamp.h"
#include "core/services/storage/db_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lirune {

// What a file cache knows of one cached file.
struct CacheObject {
    QString key;          // the URL the caller asked for
    QString relativePath; // file name inside the cache folder
    Timestamp validTill;  // fresh until then; afterwards it is downloaded again on use
    Timestamp touched;    // last use
    qint64 length = 0;
    bool operator==(const CacheObject &) const = default;
};

// Where a file cache keeps its CacheObjects. Calls answer asynchronously, in
// the order they were made; disk work happens off the GUI thread.
class CacheInfoStore {
public:
    virtual ~CacheInfoStore() = default;
    virtual DbFuture<std::optional<CacheObject>> get(const QString &key) = 0;
    virtual DbFuture<void> put(const CacheObject &object) = 0;
    virtual DbFuture<void> remove(const QStringList &keys) = 0;
    // Removes each object only while the store still has it with the same file.
    virtual DbFuture<void> removeIfUnchanged(const QList<CacheObject> &objects) = 0;
    virtual DbFuture<QList<CacheObject>> all() = 0;
    virtual DbFuture<void> clear() = 0;
};

} // namespace lirune
