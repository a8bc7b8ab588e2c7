#pragma once

#include "core/services/storage/db_result.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace lirune {

class SqliteConnection;

// One SQLite connection on a thread of its own. Jobs run there one after
// another in the order they were posted (FIFO), and each answer comes back
// to the thread that made the engine, as a queued call that completes the
// job's future. The caller's event loop never waits on disk.
class SqliteEngine {
public:
    explicit SqliteEngine(QString threadName);
    ~SqliteEngine();
    SqliteEngine(const SqliteEngine &) = delete;
    SqliteEngine &operator=(const SqliteEngine &) = delete;

    // Starts the thread, opens (creating) the file there and runs init on the
    // new connection; a failure of either answers the error and leaves the
    // engine without a connection (later jobs fail with notOpenText()).
    // When opening or init fails because the file is unreadable ("not a
    // database", "malformed"), `unreadable` runs there with the file closed;
    // when it answers true (it moved the file away), the open is tried once more.
    // When a statement of a later job finds the file damaged (SQLITE_CORRUPT,
    // SQLITE_NOTADB), the connection is closed, `unreadable` moves the file
    // away, a fresh one is opened with init, and `replaced` runs on the
    // owner's thread.
    DbFuture<void> open(const QString &filePath, std::function<void(SqliteConnection &)> init,
                        std::function<bool(const QString &error)> unreadable = {},
                        std::function<void()> replaced = {});
    // True once open() was asked for and close() was not.
    bool isStarted() const;

    // Runs job on the engine thread. A DbError (or any exception) thrown by the
    // job becomes the failure text of the answer.
    template <typename R>
    DbFuture<R> run(std::function<R(SqliteConnection &)> job);

    // Finishes every job already posted, closes the connection, stops the
    // thread and delivers the answers still on their way.
    void close();

    static QString notOpenText();

private:
    // An engine job returns the completion to run on the owner's thread.
    using Job = std::function<std::function<void()>(SqliteConnection *)>;
    void post(Job job);

    template <typename R>
    static DbResult<R> invoke(std::function<R(SqliteConnection &)> &job, SqliteConnection &conn);

    struct Impl;
    std::unique_ptr<Impl> d;
};

QString describeException(std::exception_ptr e);

template <typename R>
DbResult<R> SqliteEngine::invoke(std::function<R(SqliteConnection &)> &job, SqliteConnection &conn) {
    try {
        if constexpr (std::is_void_v<R>) {
            job(conn);
            return DbResult<void>::success();
        } else {
            return DbResult<R>::success(job(conn));
        }
    } catch (...) {
        return DbResult<R>::failure(describeException(std::current_exception()));
    }
}

template <typename R>
DbFuture<R> SqliteEngine::run(std::function<R(SqliteConnection &)> job) {
    Completer<DbResult<R>> completer;
    DbFuture<R> future = completer.future();
    if (!isStarted()) {
        completer.complete(DbResult<R>::failure(notOpenText()));
        return future;
    }
    post([job = std::move(job), completer](SqliteConnection *conn) mutable -> std::function<void()> {
        DbResult<R> result = conn ? invoke<R>(job, *conn) : DbResult<R>::failure(notOpenText());
        job = nullptr; // captured values die on the engine thread, not later elsewhere
        return [completer = std::move(completer), result = std::move(result)]() mutable {
            completer.complete(std::move(result));
        };
    });
    return future;
}

} // namespace lirune
