#include "core/services/storage/message_text_index.h"

#include "core/services/storage/db_result.h"
#include "core/services/storage/sqlite_connection.h"
#include "core/services/storage/text_functions.h"

#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace lirune::message_text_index {

const char *const kTable = "MessageModel_text";

namespace {

constexpr const char *kTokenizerName = "lirune_bigram";

// Bytes of the UTF-8 character that starts with this byte (a stray
// continuation byte counts as one).
int utf8Length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

struct Tokenizer {};

int createTokenizer(void *, const char **, int, Fts5Tokenizer **out) {
    static Tokenizer shared;
    *out = reinterpret_cast<Fts5Tokenizer *>(&shared);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer *) {}

// Documents: the bigram at every position, and the last character alone (so
// a one-character prefix query finds a character at the end too). Queries:
// the bigrams of the term, or its one character.
int tokenize(Fts5Tokenizer *, void *ctx, int flags, const char *text, int bytes,
             int (*addToken)(void *, int, const char *, int, int, int)) {
    thread_local std::string folded;
    thread_local std::vector<int> starts;
    if (!text || bytes <= 0) return SQLITE_OK;
    if (!foldCaseUtf8(text, bytes, folded)) return SQLITE_ERROR;
    const int size = int(folded.size());
    starts.clear();
    for (int i = 0; i < size;) {
        starts.push_back(i);
        i += utf8Length(static_cast<unsigned char>(folded[size_t(i)]));
    }
    starts.push_back(size);
    const int chars = int(starts.size()) - 1;
    if (chars == 0) return SQLITE_OK;
    // Offsets name places in the folded text, clamped to the given one; nothing here reads them back.
    auto offset = [bytes](int at) { return at < bytes ? at : bytes; };
    auto piece = [&](int from, int to) {
        const int end = to > size ? size : to;
        return addToken(ctx, 0, folded.data() + from, end - from, offset(from), offset(end));
    };
    if (chars == 1) return piece(starts[0], starts[1]);
    for (int k = 0; k + 1 < chars; ++k) {
        if (const int rc = piece(starts[size_t(k)], starts[size_t(k) + 2]); rc != SQLITE_OK) return rc;
    }
    if (!(flags & FTS5_TOKENIZE_QUERY)) return piece(starts[size_t(chars) - 1], starts[size_t(chars)]);
    return SQLITE_OK;
}

fts5_api *fts5Api(sqlite3 *db) {
    fts5_api *api = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return nullptr;
    sqlite3_bind_pointer(st, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(st);
    sqlite3_finalize(st);
    return api;
}

QByteArray quoted(const char *name) { return '"' + QByteArray(name) + '"'; }

const QByteArray &stateTable() {
    static const QByteArray t = quoted("MessageModel_text_state");
    return t;
}

} // namespace

void registerTokenizer(sqlite3 *db) {
    fts5_api *api = fts5Api(db);
    if (!api) throw DbError(QStringLiteral("Full-text search is not available"));
    static fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    if (api->xCreateTokenizer(api, kTokenizerName, nullptr, &tokenizer, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void ensureSchema(SqliteConnection &c) {
    const QByteArray index = quoted(kTable);
    // A row counts as indexed when the index is ready, or when it lies outside
    // the key range a build still has to cover: [next, target].
    c.exec("CREATE TABLE IF NOT EXISTS " + stateTable() +
           "(id INTEGER PRIMARY KEY CHECK (id = 0), ready INTEGER NOT NULL, next INTEGER NOT NULL,"
           " target INTEGER NOT NULL)");
    bool haveState = false;
    {
        auto st = c.prepare("SELECT count(*) FROM " + stateTable());
        haveState = st.step() && st.int64(0) > 0;
    }
    if (!haveState) {
        c.exec("DROP TABLE IF EXISTS " + index);
        c.exec("CREATE VIRTUAL TABLE " + index +
               " USING fts5(content, content='MessageModel', content_rowid='key', tokenize='" + kTokenizerName + "')");
        qint64 rows = 0;
        qint64 maxKey = 0;
        {
            auto st = c.prepare("SELECT count(*), max(\"key\") FROM \"MessageModel\"");
            if (st.step()) {
                rows = st.int64(0);
                maxKey = st.int64(1);
            }
        }
        auto put = c.prepare("INSERT INTO " + stateTable() + "(id, ready, next, target) VALUES(0, ?, ?, ?)");
        put.bindInt(1, rows == 0 ? 1 : 0);
        put.bindInt(2, std::numeric_limits<qint64>::min());
        put.bindInt(3, maxKey);
        put.run();
    }
    const QByteArray indexed = "(SELECT ready OR %1.\"key\" < next OR %1.\"key\" > target FROM " + stateTable() + ')';
    auto when = [&](const char *row) { return QByteArray(indexed).replace("%1", row); };
    const QByteArray add = "INSERT INTO " + index + "(rowid, content) VALUES(new.\"key\", new.\"content\");";
    const QByteArray drop =
        "INSERT INTO " + index + '(' + index + ", rowid, content) VALUES('delete', old.\"key\", old.\"content\");";
    c.exec("CREATE TRIGGER IF NOT EXISTS \"MessageModel_text_insert\" AFTER INSERT ON \"MessageModel\" WHEN " +
           when("new") + " BEGIN " + add + " END");
    c.exec("CREATE TRIGGER IF NOT EXISTS \"MessageModel_text_delete\" AFTER DELETE ON \"MessageModel\" WHEN " +
           when("old") + " BEGIN " + drop + " END");
    c.exec("CREATE TRIGGER IF NOT EXISTS \"MessageModel_text_update\" AFTER UPDATE OF \"content\" ON \"MessageModel\""
           " WHEN old.\"content\" IS NOT new.\"content\" AND " +
           when("old") + " BEGIN " + drop + ' ' + add + " END");
}

bool isReady(SqliteConnection &c) {
    auto st = c.prepare("SELECT ready FROM " + stateTable());
    return st.step() && st.int64(0) != 0;
}

bool buildStep(SqliteConnection &c, int rows) {
    qint64 next = 0;
    qint64 target = 0;
    {
        auto st = c.prepare("SELECT ready, next, target FROM " + stateTable());
        if (!st.step() || st.int64(0) != 0) return true;
        next = st.int64(1);
        target = st.int64(2);
    }
    auto read = c.prepare("SELECT \"key\", \"content\" FROM \"MessageModel\" WHERE \"key\" >= ? AND \"key\" <= ?"
                          " ORDER BY \"key\" LIMIT ?");
    read.bindInt(1, next);
    read.bindInt(2, target);
    read.bindInt(3, rows);
    auto add = c.prepare("INSERT INTO " + quoted(kTable) + "(rowid, content) VALUES(?, ?)");
    int done = 0;
    qint64 last = next;
    while (read.step()) {
        last = read.int64(0);
        add.bindInt(1, last);
        if (read.isNull(1)) add.bindNull(2);
        else add.bindUtf8(2, QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read.handle(), 1)),
                                        sqlite3_column_bytes(read.handle(), 1)));
        add.run();
        sqlite3_reset(add.handle());
        ++done;
    }
    const bool finished = done < rows || last >= target;
    auto save = c.prepare("UPDATE " + stateTable() + " SET ready = ?, next = ?");
    save.bindInt(1, finished ? 1 : 0);
    save.bindInt(2, finished ? next : last + 1);
    save.run();
    return finished;
}

void clearMessages(SqliteConnection &c) {
    c.exec("INSERT INTO " + quoted(kTable) + '(' + quoted(kTable) + ") VALUES('delete-all')");
    // No row counts as indexed while they go, so no trigger runs per row.
    c.exec("UPDATE " + stateTable() + " SET ready = 0, next = -9223372036854775808, target = 9223372036854775807");
    c.exec("DELETE FROM \"MessageModel\"");
    c.exec("UPDATE " + stateTable() + " SET ready = 1, next = -9223372036854775808, target = 0");
}

QByteArray matchExpression(const QString &term) {
    const QByteArray utf8 = term.toUtf8();
    std::string folded;
    if (!foldCaseUtf8(utf8.constData(), int(utf8.size()), folded) || folded.empty()) return {};
    int chars = 0;
    for (size_t i = 0; i < folded.size(); i += size_t(utf8Length(static_cast<unsigned char>(folded[i])))) ++chars;
    QByteArray phrase = QByteArray::fromStdString(folded);
    phrase.replace('"', "\"\"");
    return '"' + phrase + '"' + (chars == 1 ? " *" : "");
}

} // namespace lirune::message_text_index
