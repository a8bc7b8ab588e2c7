/*
 * Turns each store operation into an SQL task for the engine and returns a future for its result.
 * The constructor submits the opening and the schema without waiting, and reports a failed opening
 * through the log. Tasks capture their arguments by value because they may run after the caller
 * has returned.
 */
#include "core/services/file_cache/sqlite_cache_info_store.h"

#include "core/log/log.h"
#include "core/services/storage/sqlite_connection.h"
#include "core/services/storage/sqlite_engine.h"

namespace lirune {
namespace {

// The order is a contract: readObject reads these as columns 0 to 4, and put binds them as
// parameters 1 to 5.
constexpr const char *kColumns = "key, relativePath, validTill, touched, length";

CacheObject readObject(const SqliteStatement &st) {
    CacheObject o;
    o.key = st.text(0);
    o.relativePath = st.text(1);
    o.validTill = Timestamp::fromMicros(st.int64(2));
    o.touched = Timestamp::fromMicros(st.int64(3));
    o.length = st.int64(4);
    return o;
}

} // namespace

SqliteCacheInfoStore::SqliteCacheInfoStore(const QString &filePath)
    : _engine(std::make_unique<SqliteEngine>(QStringLiteral("lirune-cache"))) {
    auto opened = _engine->open(filePath, [](SqliteConnection &c) {
        // Runs at each opening, so the statements must tolerate an existing table. With WAL,
        // synchronous NORMAL may lose the last commits at a power cut but keeps the database
        // consistent.
        c.exec("PRAGMA journal_mode = WAL;"
               "PRAGMA synchronous = NORMAL;"
               "CREATE TABLE IF NOT EXISTS cacheObject("
               "key TEXT PRIMARY KEY NOT NULL, relativePath TEXT NOT NULL, validTill INTEGER NOT NULL,"
               "touched INTEGER NOT NULL, length INTEGER NOT NULL);"
               "CREATE INDEX IF NOT EXISTS cacheObject_touched ON cacheObject(touched);");
    });
    opened.then([filePath](const DbResult<void> &r) {
        if (!r.ok()) LOG_LINE("FileCache", QStringLiteral("Cannot open %1: %2").arg(filePath, r.error()));
    });
}

// Defined here because unique_ptr needs the complete SqliteEngine to delete it, and the header
// only declares that class.
SqliteCacheInfoStore::~SqliteCacheInfoStore() = default;

DbFuture<std::optional<CacheObject>> SqliteCacheInfoStore::get(const QString &key) {
    return _engine->run<std::optional<CacheObject>>([key](SqliteConnection &c) -> std::optional<CacheObject> {
        auto st = c.prepare(QByteArray("SELECT ") + kColumns + " FROM cacheObject WHERE key = ?");
        st.bindText(1, key);
        if (st.step()) return readObject(st);
        return std::nullopt;
    });
}

DbFuture<void> SqliteCacheInfoStore::put(const CacheObject &object) {
    return _engine->run<void>([object](SqliteConnection &c) {
        // A row with the same key is replaced, so put serves both new and changed objects.
        auto st = c.prepare(QByteArray("INSERT OR REPLACE INTO cacheObject(") + kColumns + ") VALUES(?,?,?,?,?)");
        st.bindText(1, object.key);
        st.bindText(2, object.relativePath);
        st.bindInt(3, object.validTill.micros());
        st.bindInt(4, object.touched.micros());
        st.bindInt(5, object.length);
        st.run();
    });
}

DbFuture<void> SqliteCacheInfoStore::remove(const QStringList &keys) {
    return _engine->run<void>([keys](SqliteConnection &c) {
        c.writeTransaction([&] {
            auto st = c.prepare("DELETE FROM cacheObject WHERE key = ?");
            for (const QString &k : keys) {
                st.bindText(1, k);
                st.run();
                // A statement that has been stepped must be reset before it takes new bindings;
                // without this the second key could not be bound.
                sqlite3_reset(st.handle());
            }
        });
    });
}

DbFuture<void> SqliteCacheInfoStore::removeIfUnchanged(const QList<CacheObject> &objects) {
    return _engine->run<void>([objects](SqliteConnection &c) {
        c.writeTransaction([&] {
            // The path in the condition spares a row that a put has meanwhile pointed at another
            // file, say from a.jpg to b.jpg.
            auto st = c.prepare("DELETE FROM cacheObject WHERE key = ? AND relativePath = ?");
            for (const CacheObject &o : objects) {
                st.bindText(1, o.key);
                st.bindText(2, o.relativePath);
                st.run();
                sqlite3_reset(st.handle());
            }
        });
    });
}

DbFuture<QList<CacheObject>> SqliteCacheInfoStore::all() {
    return _engine->run<QList<CacheObject>>([](SqliteConnection &c) {
        // Most recently touched first; the index on touched can supply this order without a sort.
        auto st = c.prepare(QByteArray("SELECT ") + kColumns + " FROM cacheObject ORDER BY touched DESC");
        QList<CacheObject> out;
        while (st.step()) out.append(readObject(st));
        return out;
    });
}

DbFuture<void> SqliteCacheInfoStore::clear() {
    return _engine->run<void>([](SqliteConnection &c) { c.exec("DELETE FROM cacheObject"); });
}

} // namespace lirune
