#pragma once

#include "core/async/listeners.h"
#include "core/services/storage/db_result.h"
#include "core/services/storage/local_query.h"
#include "core/services/storage/sqlite_engine.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace lirune {

struct ChatModel;
struct MessageModel;
struct UserModel;
class LocalDatabase;
class SqliteConnection;
template <typename T>
class CollectionQuery;

// One collection of the local database (chats, messages or users), as the
// application on the GUI thread sees it. Every call runs on the database's
// engine thread and answers a DbFuture to co_await:
//
//   auto chats = co_await localDatabase().chatModels().where()
//                     .sortBy(ChatModelQuerySortBy::sortByLastMessageTimeDesc()).limit(200).findAll();
//   if (!chats.ok()) LOG_LINE("Chat", chats.error());
//
// Every change runs in a write transaction of its own; calls are carried out
// one after another in the order they were made, whoever made them.
template <typename T>
class Collection {
public:
    explicit Collection(LocalDatabase *db) : _db(db) {}

    CollectionQuery<T> where() const;
    DbFuture<QList<T>> findAll(const Query<T> &q = {}) const;
    DbFuture<qint64> count(const Query<T> &q = {}) const;

    // Stores under the record's key (recordId); a record with the same id is overwritten.
    DbFuture<void> put(const T &record) const;
    DbFuture<void> putAll(const QList<T> &records) const;
    // Answer: how many records were deleted.
    DbFuture<int> deleteByKeys(const QList<qint64> &keys) const;
    DbFuture<int> deleteWhere(const Query<T> &q) const;
    DbFuture<void> clear() const;

private:
    LocalDatabase *_db;
};

// A query bound to its collection, built step by step and then run:
//   co_await db.messageModels().where().filter(...).sortBy(...).limit(50).findAll();
template <typename T>
class CollectionQuery {
public:
    explicit CollectionQuery(Collection<T> c) : _collection(c) {}
    CollectionQuery &filter(QueryCondition<T> c) {
        _query.filter(std::move(c));
        return *this;
    }
    CollectionQuery &sortBy(QuerySort<T> s) {
        _query.sortBy(s);
        return *this;
    }
    CollectionQuery &limit(int n) {
        _query.limit(n);
        return *this;
    }
    const Query<T> &query() const { return _query; }

    DbFuture<QList<T>> findAll() const { return _collection.findAll(_query); }
    DbFuture<qint64> count() const { return _collection.count(_query); }
    DbFuture<int> deleteAll() const { return _collection.deleteWhere(_query); }

private:
    Collection<T> _collection;
    Query<T> _query;
};

template <typename T>
CollectionQuery<T> Collection<T>::where() const {
    return CollectionQuery<T>(*this);
}

// A collection inside a write transaction. Calls are synchronous and run on the
// engine thread; a failure throws DbError, which rolls the whole transaction back.
// Reads see the changes made earlier in the same transaction.
template <typename T>
class TxnCollection {
public:
    explicit TxnCollection(SqliteConnection &c) : _c(c) {}
    QList<T> findAll(const Query<T> &q = {}) const;
    qint64 count(const Query<T> &q = {}) const;
    void put(const T &record) const;
    void putAll(const QList<T> &records) const;
    int deleteByKeys(const QList<qint64> &keys) const;
    int deleteWhere(const Query<T> &q) const;
    void clear() const;

private:
    SqliteConnection &_c;
};

// The steps of one write transaction (see LocalDatabase::writeTxn).
class WriteTxn {
public:
    explicit WriteTxn(SqliteConnection &c) : _c(c) {}
    TxnCollection<ChatModel> chatModels() const { return TxnCollection<ChatModel>(_c); }
    TxnCollection<MessageModel> messageModels() const { return TxnCollection<MessageModel>(_c); }
    TxnCollection<UserModel> userModels() const { return TxnCollection<UserModel>(_c); }
    // Empties the three collections.
    void clearAll() const;
    SqliteConnection &connection() const { return _c; }

private:
    SqliteConnection &_c;
};

// The local object database: the collections ChatModel, MessageModel and
// UserModel in one SQLite file, worked on by an engine thread of its own.
class LocalDatabase {
public:
    // The schema version this build writes; older files are migrated in order on open.
    static constexpr int kSchemaVersion = 1;

    LocalDatabase();
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    // The application's documents folder, <AppDataLocation>/documents.
    static QString defaultDirectory();
    static QString fileName() { return QStringLiteral("lirune.db"); }
    // The settings every connection to the file starts with (SQL).
    static const char *connectionSettings();

    // Opens (creating when needed) the database file in the folder and brings
    // its schema up to date. The answer carries the reason of a failure. Until
    // the open has been asked for, every call answers "Local database is not open".
    DbFuture<void> open(const QString &directory);
    bool isOpen() const;
    QString filePath() const { return _path; }
    // Runs what is queued, then closes. Later calls answer "Local database is not open".
    void close();

    // Told when a statement found the open file damaged and work went on with
    // a fresh, empty one (the damaged file is kept aside): whatever the pages
    // show has to be fetched again to be stored.
    [[nodiscard]] Listeners<>::Subscription onReplaced(std::function<void()> fn) { return _replaced.add(std::move(fn)); }

    Collection<ChatModel> chatModels() { return Collection<ChatModel>(this); }
    Collection<MessageModel> messageModels() { return Collection<MessageModel>(this); }
    Collection<UserModel> userModels() { return Collection<UserModel>(this); }

    // Runs body(txn, args...) as one all-or-nothing write transaction on the
    // engine thread, after every call made before it. body gets its data
    // through args (copied) or by-value captures; it must not touch objects of
    // the GUI thread. A DbError (or any exception) out of body rolls the
    // transaction back and becomes the answer's error; otherwise the answer
    // carries body's result.
    //
    // GCC 12 destroys a lambda's captures twice when the lambda is written
    // inside a co_await expression (double free). In coroutines pass a
    // capture-less lambda and the data as args, or bind the future first:
    //   auto r = co_await db.writeTxn([](WriteTxn &t, const QList<ChatModel> &l) { t.chatModels().putAll(l); }, list);
    template <typename F, typename... Args>
    auto writeTxn(F body, Args... args) -> DbFuture<std::invoke_result_t<F &, WriteTxn &, Args &...>>;

    // Empties all three collections in one write transaction (logout).
    DbFuture<void> clearAll();

    // Runs a job on the engine thread, in order with every other call and
    // outside any transaction (storage internals and tests). The GCC 12 note
    // at writeTxn applies.
    template <typename R>
    DbFuture<R> runJob(std::function<R(SqliteConnection &)> job) {
        return _engine->run<R>(std::move(job));
    }

private:
    static void runWriteTransaction(SqliteConnection &c, const std::function<void(WriteTxn &)> &body);
    // Indexes the text of messages stored before the full-text index existed,
    // a batch per engine job, so other work goes on between batches.
    void continueTextIndexBuild();


    std::unique_ptr<SqliteEngine> _engine;
    QString _path;
    bool _open = false;
    Listeners<> _replaced;
};

template <typename F, typename... Args>
auto LocalDatabase::writeTxn(F body, Args... args) -> DbFuture<std::invoke_result_t<F &, WriteTxn &, Args &...>> {
    using R = std::invoke_result_t<F &, WriteTxn &, Args &...>;
    return _engine->run<R>([body = std::move(body), ... args = std::move(args)](SqliteConnection &c) mutable -> R {
        if constexpr (std::is_void_v<R>) {
            runWriteTransaction(c, [&](WriteTxn &t) { body(t, args...); });
        } else {
            std::optional<R> out;
            runWriteTransaction(c, [&](WriteTxn &t) { out.emplace(body(t, args...)); });
            return std::move(*out);
        }
    });
}

// The one process-wide handle of the application's local database, opened by
// the start-up before anything uses it; until then every call on it fails
// with "Local database is not open".
LocalDatabase &localDatabase();

} // namespace lirune
