/*
 * Runs and caches prepared statements, sending step, prepare and exec errors through fail(), which
 * notes file damage before it throws.
 */
#include "core/services/storage/sqlite_connection.h"

namespace lirune {

SqliteStatement::SqliteStatement(sqlite3_stmt *stmt, SqliteConnection &conn) : _stmt(stmt), _conn(conn) {}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    _conn.fail(rc);
}

SqliteConnection::~SqliteConnection() {
    // Statements left unfinalized would keep the connection open after sqlite3_close_v2.
    for (sqlite3_stmt *s : std::as_const(_statements)) sqlite3_finalize(s);
    _statements.clear();
    sqlite3_close_v2(_db);
}

void SqliteConnection::fail(int rc, QString text) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX, 779, gives 11,
    // SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) _damaged = true;
    throw DbError(text.isEmpty() ? lastError() : text);
}

SqliteStatement SqliteConnection::prepare(const QByteArray &sql) {
    auto it = _statements.constFind(sql);
    // Equal SQL shares one handle, so two uses of the same text must not overlap.
    if (it != _statements.constEnd()) return SqliteStatement(*it, *this);
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // Empty or comment-only SQL returns SQLITE_OK with no statement, which counts as an error
    // here.
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        fail(rc == SQLITE_OK ? SQLITE_ERROR : rc);
    }
    _statements.insert(sql, stmt);
    return SqliteStatement(stmt, *this);
}

void SqliteConnection::exec(const char *sql) {
    char *err = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // Copied first, because the buffer must be freed before fail() throws.
        const QString text = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        fail(rc, text);
    }
}

} // namespace lirune
