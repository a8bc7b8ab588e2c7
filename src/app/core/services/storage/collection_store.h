#pragma once

// The SQL side of a collection: one table per record type ("key" = the
// record's key, one column per property), its indexes, and the statements
// that store, find and delete records. Engine-thread code only; every
// failure throws DbError.

#include "core/services/storage/local_query.h"

#include <QList>

namespace lirune {

class SqliteConnection;

template <typename T>
class CollectionStore {
public:
    // Creates the table and indexes when missing; adds columns for properties
    // that an older file lacks (their values then read as missing).
    static void ensureSchema(SqliteConnection &c);

    static QList<T> findAll(SqliteConnection &c, const Query<T> &q);
    static qint64 count(SqliteConnection &c, const Query<T> &q);
    // Stores a record under its key; a record already stored under it is overwritten.
    static void put(SqliteConnection &c, const T &record);
    static void putAll(SqliteConnection &c, const QList<T> &records);
    static int deleteByKeys(SqliteConnection &c, const QList<qint64> &keys);
    static int deleteWhere(SqliteConnection &c, const Query<T> &q);
    static void clear(SqliteConnection &c);
};

} // namespace lirune
