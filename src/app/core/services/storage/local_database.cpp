/*
 * Typed reads and writes from the application become jobs for one SQLite engine, and the schema is
 * brought up to date as a connection starts. A Collection call copies its arguments into a job.
 * Reads go straight to CollectionStore, while changes pass through writeTxn, which hands a
 * WriteTxn to TxnCollection on the engine's connection. open() has to come first: it prepares the
 * connection, moves an unreadable file aside and, once it succeeds, starts the batches that finish
 * the text index.
 */
#include "core/services/storage/local_database.h"

#include "core/services/storage/collection_store.h"
#include "core/services/storage/message_text_index.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/models/user_model.h"
#include "core/services/storage/sqlite_connection.h"
#include "core/services/storage/text_functions.h"
#include "core/async/scheduler.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lirune {
namespace {

// The text index comes last because its ensureSchema adds a column to the MessageModel table,
// which must exist by then. This runs on every open, so each call has to accept a schema that is
// already complete.
void ensureCollections(SqliteConnection &c) {
    CollectionStore<MessageModel>::ensureSchema(c);
    CollectionStore<ChatModel>::ensureSchema(c);
    CollectionStore<UserModel>::ensureSchema(c);
    message_text_index::ensureSchema(c);
}

// Steps that bring a file from version - 1 to version, applied in order. New
// properties need no step (ensureCollections adds their columns and indexes);
// a step is for changes of stored data or layout.
struct Migration {
    int version;
    void (*apply)(SqliteConnection &);
};
// Keep the versions ascending: migrate walks the array as written and does not sort it.
const Migration kMigrations[] = {
    {1, ensureCollections},
};

// SQLite reports 0 for a file whose version was never set, so a new file takes every step.
int userVersion(SqliteConnection &c) {
    auto st = c.prepare("PRAGMA user_version");
    return st.step() ? int(st.int64(0)) : 0;
}

void migrate(SqliteConnection &c) {
    // The steps and the new version number commit together. A step that throws leaves the file at
    // its old version, and the next open starts from there again.
    c.writeTransaction([&] {
        const int from = userVersion(c);
        for (const Migration &m : kMigrations) {
            if (m.version > from) m.apply(c);
        }
        ensureCollections(c);
        // A file at 0 runs step 1 and is then marked 1; a file already at 1 gets only
        // ensureCollections. A higher number is left as it is, never lowered.
        if (from < LocalDatabase::kSchemaVersion)
            c.exec(QByteArray("PRAGMA user_version = ") + QByteArray::number(LocalDatabase::kSchemaVersion));
    });
}

// The order matters: SQLite cannot switch to WAL inside a transaction, so the settings precede
// migrate, and the tokenizer must be known before migrate creates or opens the full-text table
// that names it.
void initConnection(SqliteConnection &c) {
    c.exec(LocalDatabase::connectionSettings());
    registerTextFunctions(c.handle());
    message_text_index::registerTokenizer(c.handle());
    migrate(c);
}

} // namespace

// ---- Collection -------------------------------------------------------------

template <typename T>
DbFuture<QList<T>> Collection<T>::findAll(const Query<T> &q) const {
    // The query is captured by value because the job runs after this call has returned, when the
    // caller's object may be gone.
    return _db->runJob<QList<T>>([q](SqliteConnection &c) { return CollectionStore<T>::findAll(c, q); });
}

template <typename T>
DbFuture<qint64> Collection<T>::count(const Query<T> &q) const {
    return _db->runJob<qint64>([q](SqliteConnection &c) { return CollectionStore<T>::count(c, q); });
}

template <typename T>
DbFuture<void> Collection<T>::put(const T &record) const {
    return _db->writeTxn([record](WriteTxn &t) { TxnCollection<T>(t.connection()).put(record); });
}

template <typename T>
DbFuture<void> Collection<T>::putAll(const QList<T> &records) const {
    // The whole list shares one transaction, so a record that fails leaves none of the list
    // stored.
    return _db->writeTxn([records](WriteTxn &t) { TxnCollection<T>(t.connection()).putAll(records); });
}

template <typename T>
DbFuture<int> Collection<T>::deleteByKeys(const QList<qint64> &keys) const {
    return _db->writeTxn([keys](WriteTxn &t) { return TxnCollection<T>(t.connection()).deleteByKeys(keys); });
}

template <typename T>
DbFuture<int> Collection<T>::deleteWhere(const Query<T> &q) const {
    return _db->writeTxn([q](WriteTxn &t) { return TxnCollection<T>(t.connection()).deleteWhere(q); });
}

template <typename T>
DbFuture<void> Collection<T>::clear() const {
    return _db->writeTxn([](WriteTxn &t) { TxnCollection<T>(t.connection()).clear(); });
}

// ---- TxnCollection ------------------------------------------------------------

template <typename T>
QList<T> TxnCollection<T>::findAll(const Query<T> &q) const {
    return CollectionStore<T>::findAll(_c, q);
}
template <typename T>
qint64 TxnCollection<T>::count(const Query<T> &q) const {
    return CollectionStore<T>::count(_c, q);
}
template <typename T>
void TxnCollection<T>::put(const T &record) const {
    CollectionStore<T>::put(_c, record);
}
template <typename T>
void TxnCollection<T>::putAll(const QList<T> &records) const {
    CollectionStore<T>::putAll(_c, records);
}
template <typename T>
int TxnCollection<T>::deleteByKeys(const QList<qint64> &keys) const {
    return CollectionStore<T>::deleteByKeys(_c, keys);
}
template <typename T>
int TxnCollection<T>::deleteWhere(const Query<T> &q) const {
    return CollectionStore<T>::deleteWhere(_c, q);
}
template <typename T>
void TxnCollection<T>::clear() const {
    CollectionStore<T>::clear(_c);
}

// The member templates are defined in this source file, so other files can link only to the types
// instantiated here. A new record type needs a line for both templates.
template class Collection<ChatModel>;
template class Collection<MessageModel>;
template class Collection<UserModel>;
template class TxnCollection<ChatModel>;
template class TxnCollection<MessageModel>;
template class TxnCollection<UserModel>;

// Runs inside the caller's transaction, so a failure in a later collection also restores those
// emptied before it.
void WriteTxn::clearAll() const {
    CollectionStore<MessageModel>::clear(_c);
    CollectionStore<ChatModel>::clear(_c);
    CollectionStore<UserModel>::clear(_c);
}

// ---- LocalDatabase ----------------------------------------------------------

LocalDatabase::LocalDatabase() : _engine(std::make_unique<SqliteEngine>(QStringLiteral("lirune-db"))) {}

// Closing here, before members are destroyed, matters because _path, _open and _replaced are
// destroyed before _engine.
LocalDatabase::~LocalDatabase() { close(); }

// WAL mode is remembered by the file, but the other three settings belong to a connection and must
// be given to each new one.
const char *LocalDatabase::connectionSettings() {
    // WAL keeps every commit whole across a killed process; NORMAL sync is
    // enough for that (only a power loss may drop the latest commits). Pages
    // are read through a memory map instead of one read() call each; they are
    // file pages, shared and dropped by the kernel under pressure.
    return "PRAGMA journal_mode = WAL;"
           "PRAGMA synchronous = NORMAL;"
           "PRAGMA foreign_keys = OFF;"
           "PRAGMA mmap_size = 268435456;";
}

QString LocalDatabase::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/documents");
}

DbFuture<void> LocalDatabase::open(const QString &directory) {
    // Set before the attempt, so filePath() names the file even when opening fails.
    _path = QDir(directory).filePath(fileName());
    // The store is a cache of the server's data: a file SQLite cannot read is
    // moved aside (kept for a look, never read again) and a fresh one made,
    // at this open or when a statement finds it damaged later.
    const QString aside = _path + QStringLiteral(".broken-")
                          + scheduler().now().toLocal().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    auto movedAside = std::make_shared<QString>(); // written there before the answer is queued here
    auto future = _engine->open(
        _path,
        [directory](SqliteConnection &c) {
            // The folder is the application's own: nobody else reads it.
            QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            initConnection(c);
        },
        [path = _path, aside, movedAside](const QString &) {
            // The time in the name is taken once per open(), so a second damaged file in the same
            // session would collide. The names tried are aside, aside-2, aside-3 and so on.
            QString target = aside;
            for (int n = 2; QFile::exists(target); ++n) target = aside + QLatin1Char('-') + QString::number(n);
            if (!QFile::rename(path, target)) return false;
            // A write-ahead log left under the old name could be replayed into the fresh database,
            // so a companion that cannot be moved is deleted.
            for (const char *companion : {"-wal", "-shm"}) {
                const QString from = path + QLatin1String(companion);
                if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(companion))) QFile::remove(from);
            }
            *movedAside = target;
            return true;
        },
        [this, movedAside] {
            // No index build is started here: ensureSchema marks the index ready when the message
            // table is empty.
            LOG_LINE("DB", QStringLiteral("Damaged local database moved aside to %1; going on with a fresh one")
                               .arg(*movedAside));
            _replaced.notify();
        });
    future.then([this, movedAside](const DbResult<void> &r) {
        // Still empty when the existing file could be used or a new one was simply created.
        if (!movedAside->isEmpty())
            LOG_LINE("DB", QStringLiteral("Unreadable local database moved aside to %1; starting with a fresh one")
                               .arg(*movedAside));
        _open = r.ok() && _engine->isStarted();
        if (_open) continueTextIndexBuild();
    });
    return future;
}

void LocalDatabase::continueTextIndexBuild() {
    constexpr int kRowsPerBatch = 1000;
    // With 2500 messages and no old index to remove, the batches take 1000, 1000 and 500; the
    // short third one answers true and ends the chain.
    writeTxn([](WriteTxn &t) { return message_text_index::buildStep(t.connection(), kRowsPerBatch); })
        .then([this](const DbResult<bool> &r) {
            // An error also ends the chain. The build position is saved in the batch's own
            // transaction, so the next open resumes at the failed batch.
            if (r.ok() && !r.value() && _open) continueTextIndexBuild();
        });
}

bool LocalDatabase::isOpen() const { return _open; }

void LocalDatabase::close() {
    _engine->close();
    // A batch answer that arrives after this sees false and queues no further batch.
    _open = false;
}

DbFuture<void> LocalDatabase::clearAll() {
    return writeTxn([](WriteTxn &t) { t.clearAll(); });
}

// The WriteTxn only refers to the connection and lives as long as body, so body must not keep it.
// An exception has to leave body uncaught for the rollback to happen.
void LocalDatabase::runWriteTransaction(SqliteConnection &c, const std::function<void(WriteTxn &)> &body) {
    c.writeTransaction([&] {
        WriteTxn txn(c);
        body(txn);
    });
}

LocalDatabase &localDatabase() {
    // Created on the first call and destroyed at process exit, which closes the database if it is
    // still open.
    static LocalDatabase db;
    return db;
}

} // namespace lirune
