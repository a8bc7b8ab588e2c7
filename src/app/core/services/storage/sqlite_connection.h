#pragma once

// The SQLite connection of an engine thread. Only code that runs on that
// thread (engine jobs) touches these types.

#include "core/services/storage/db_result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <sqlite3.h>

namespace lirune {

// One use of a cached prepared statement: bind, step, read columns. The
// statement is reset and its bindings cleared when this goes out of scope.
// Step errors throw DbError.
class SqliteConnection;

class SqliteStatement {
public:
    SqliteStatement(sqlite3_stmt *stmt, SqliteConnection &conn);
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }

    // Parameters are numbered from 1.
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(_stmt, i, v); }
    void bindNull(int i) { sqlite3_bind_null(_stmt, i); }
    // The text must stay alive until the statement is done with it.
    void bindText(int i, const QString &v) {
        static const char16_t empty[1] = {0};
        const void *data = v.isEmpty() ? static_cast<const void *>(empty) : static_cast<const void *>(v.utf16());
        sqlite3_bind_text16(_stmt, i, data, int(v.size() * 2), SQLITE_STATIC);
    }
    void bindUtf8(int i, const QByteArray &v) {
        sqlite3_bind_text(_stmt, i, v.isNull() ? "" : v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }

    // True while a row is there to read; false when done.
    bool step();
    // Runs to completion, ignoring rows.
    void run() {
        while (step()) {
        }
    }

    // Columns are numbered from 0.
    bool isNull(int c) const { return sqlite3_column_type(_stmt, c) == SQLITE_NULL; }
    qint64 int64(int c) const { return sqlite3_column_int64(_stmt, c); }
    // A NULL reads as a null QString.
    QString text(int c) const {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, c));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(_stmt, c)) : QString();
    }
    // None for a NULL. The text pointer tells it (an empty text is ""), so
    // the column's type is not asked for.
    std::optional<QString> optionalText(int c) const {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, c));
        if (!p) return std::nullopt;
        return QString::fromUtf8(p, sqlite3_column_bytes(_stmt, c));
    }
    // None for a NULL. A NULL reads as 0, so only a 0 needs the type check.
    std::optional<qint64> optionalInt64(int c) const {
        const qint64 n = sqlite3_column_int64(_stmt, c);
        if (n == 0 && isNull(c)) return std::nullopt;
        return n;
    }
    sqlite3_stmt *handle() const { return _stmt; }

private:
    sqlite3_stmt *_stmt;
    SqliteConnection &_conn;
};

class SqliteConnection {
public:
    explicit SqliteConnection(sqlite3 *db) : _db(db) {}
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return _db; }

    // A statement prepared once per connection and reused.
    SqliteStatement prepare(const QByteArray &sql);
    // Runs one or more statements without parameters.
    void exec(const char *sql);
    void exec(const QByteArray &sql) { exec(sql.constData()); }
    int changes() const { return sqlite3_changes(_db); }
    // Whether a statement found the file damaged (SQLITE_CORRUPT or
    // SQLITE_NOTADB): its contents can no longer be trusted.
    bool isDamaged() const { return _damaged; }
    // Throws the connection's error for a failed call that returned rc,
    // noting on the way whether it says the file is damaged.
    [[noreturn]] void fail(int rc, QString text = {});
    bool inTransaction() const { return !sqlite3_get_autocommit(_db); }
    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(_db)); }

    // Runs fn inside one write transaction: all of it or nothing. An exception
    // out of fn rolls back and passes on. Transactions do not nest.
    template <typename F>
    auto writeTransaction(F &&fn) -> decltype(fn()) {
        if (inTransaction()) throw DbError(QStringLiteral("Transactions do not nest"));
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                exec("COMMIT");
            } else {
                auto r = fn();
                exec("COMMIT");
                return r;
            }
        } catch (...) {
            if (inTransaction()) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

private:
    sqlite3 *_db;
    QHash<QByteArray, sqlite3_stmt *> _statements;
    bool _damaged = false;
};

} // namespace lirune
