#include "core/services/storage/sqlite_engine.h"

#include "core/services/storage/sqlite_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace lirune {

QString describeException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        return err.message();
    } catch (const std::exception &err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

struct SqliteEngine::Impl {
    QString threadName;
    std::unique_ptr<QObject> receiver; // lives on the owner's thread; completions are queued to it
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::atomic<int> queued{0}; // jobs posted and not yet taken, readable without the lock
    bool stopping = false;
    bool started = false;
    std::unique_ptr<SqliteConnection> conn; // engine thread only
    // What open() was given, for a file found damaged later (engine thread only).
    QString path;
    std::function<void(SqliteConnection &)> init;
    std::function<bool(const QString &error)> moveAside;
    std::function<void()> replaced; // run on the owner's thread

    void replaceDamaged();

    void loop() {
        const QByteArray name = threadName.left(15).toUtf8();
        pthread_setname_np(pthread_self(), name.constData());
        for (;;) {
            Job job;
            // A caller that awaited an answer often asks again right away:
            // watch the queue for a moment before going to sleep, which saves
            // the wake-up (and keeps the connection's pages in this CPU's cache).
            const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < spinUntil) {
                __builtin_ia32_pause();
            }
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) break; // stopping and drained
                job = std::move(jobs.front());
                jobs.pop_front();
                queued.fetch_sub(1, std::memory_order_release);
            }
            std::function<void()> done = job(conn.get());
            job = nullptr;
            if (done) QMetaObject::invokeMethod(receiver.get(), std::move(done), Qt::QueuedConnection);
            if (conn && conn->isDamaged()) replaceDamaged();
        }
        conn.reset();
        init = nullptr;
        moveAside = nullptr;
        replaced = nullptr;
    }
};

SqliteEngine::SqliteEngine(QString threadName) : d(std::make_unique<Impl>()) {
    d->threadName = std::move(threadName);
    d->receiver = std::make_unique<QObject>();
}

SqliteEngine::~SqliteEngine() { close(); }

QString SqliteEngine::notOpenText() { return QStringLiteral("Local database is not open"); }

bool SqliteEngine::isStarted() const { return d->started; }

void SqliteEngine::post(Job job) {
    {
        std::lock_guard lock(d->mutex);
        d->jobs.push_back(std::move(job));
        d->queued.fetch_add(1, std::memory_order_release);
    }
    d->wake.notify_one();
}

namespace {
constexpr int kSqliteBusyWaitMs = 10000;

bool sqliteEngineFileUnreadable(const QString &error) {
    return error.contains(QLatin1String("file is not a database"))
           || error.contains(QLatin1String("database disk image is malformed"));
}


// Opens (creating) the file and runs init on the new connection; throws on failure.
std::unique_ptr<SqliteConnection> openConnection(const QString &filePath,
                                                 const std::function<void(SqliteConnection &)> &init) {
    const QString dir = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(dir)) throw DbError(QStringLiteral("Cannot create folder %1").arg(dir));
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(filePath);
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database %1: %2").arg(filePath, why));
    }
    sqlite3_extended_result_codes(db, 1);
    // Another connection to the file (a process still letting go of it, a
    // reader recovering the log a killed process left) holds its locks for
    // moments only: wait for them rather than fail the open or a write at once.
    sqlite3_busy_timeout(db, kSqliteBusyWaitMs);
    auto conn = std::make_unique<SqliteConnection>(db);
    if (init) init(*conn);
    return conn;
}
} // namespace

// A statement found the file damaged: whatever it holds can no longer be
// trusted, and every later write would fail the same way. The file is closed
// and moved aside, and work goes on with a fresh one; the owner is told, so
// that what it shows can be fetched again.
void SqliteEngine::Impl::replaceDamaged() {
    conn.reset();
    if (moveAside && moveAside(QStringLiteral("database disk image is malformed"))) {
        try {
            conn = openConnection(path, init);
        } catch (...) {
            conn.reset(); // later jobs answer "not open"
        }
        if (conn && replaced) QMetaObject::invokeMethod(receiver.get(), replaced, Qt::QueuedConnection);
        return;
    }
    // The file could not be moved: go on with it, as before.
    try {
        conn = openConnection(path, init);
    } catch (...) {
        conn.reset();
    }
}

DbFuture<void> SqliteEngine::open(const QString &filePath, std::function<void(SqliteConnection &)> init,
                                  std::function<bool(const QString &error)> unreadable,
                                  std::function<void()> replaced) {
    if (d->started) return readyDbFuture(DbResult<void>::failure(QStringLiteral("Database already open")));
    d->started = true;
    d->stopping = false;
    d->thread = std::thread([impl = d.get()] { impl->loop(); });

    Completer<DbResult<void>> completer;
    auto future = completer.future();
    post([this, filePath, init = std::move(init), unreadable = std::move(unreadable), replaced = std::move(replaced),
          completer](SqliteConnection *) mutable -> std::function<void()> {
        DbResult<void> result;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                d->conn = openConnection(filePath, init);
                result = DbResult<void>::success();
                break;
            } catch (...) {
                result = DbResult<void>::failure(describeException(std::current_exception()));
            }
            // The failed connection is closed by now.
            if (attempt > 0 || !unreadable || !sqliteEngineFileUnreadable(result.error()) || !unreadable(result.error()))
                break;
        }
        d->path = filePath;
        d->init = std::move(init);
        d->moveAside = std::move(unreadable);
        d->replaced = std::move(replaced);
        return [completer = std::move(completer), result = std::move(result)]() mutable {
            completer.complete(std::move(result));
        };
    });
    return future;
}

void SqliteEngine::close() {
    if (!d->started) return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_one();
    if (d->thread.joinable()) d->thread.join();
    d->started = false;
    // Hand over the answers that are still queued, so no awaiting caller is lost.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(d->receiver.get(), QEvent::MetaCall);
}

} // namespace lirune
