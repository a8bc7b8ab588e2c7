#include "core/services/storage/sqlite_connection.h"

namespace lirune {

bool SqliteStatement::step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(QString::fromUtf8(sqlite3_errmsg(_db)));
}

SqliteConnection::~SqliteConnection() {
    for (sqlite3_stmt *s : std::as_const(_statements)) sqlite3_finalize(s);
    _statements.clear();
    sqlite3_close_v2(_db);
}

SqliteStatement SqliteConnection::prepare(const QByteArray &sql) {
    auto it = _statements.constFind(sql);
    if (it != _statements.constEnd()) return SqliteStatement(*it, _db);
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        throw DbError(lastError());
    }
    _statements.insert(sql, stmt);
    return SqliteStatement(stmt, _db);
}

void SqliteConnection::exec(const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = err ? QString::fromUtf8(err) : lastError();
        sqlite3_free(err);
        throw DbError(text);
    }
}

} // namespace lirune
