#include "core/services/storage/message_text_index.h"

#include "core/services/storage/db_result.h"
#include "core/services/storage/sqlite_connection.h"
#include "core/services/storage/text_functions.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace lirune::message_text_index {

const char *const kTable = "MessageModel_text";
const char *const kRowIdColumn = "textRowId";

namespace {

constexpr const char *kTokenizerName = "lirune_pieces";
// The tokenizer of an older index, registered so that such an index can be
// opened to be dropped and made anew.
constexpr const char *kOldTokenizerName = "lirune_bigram";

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

// Documents: at every character, the piece of up to three characters that
// starts there. Queries: the (folded) text as one token; matchExpression
// hands it whole pieces.
int tokenize(Fts5Tokenizer *, void *ctx, int flags, const char *text, int bytes,
             int (*addToken)(void *, int, const char *, int, int, int)) {
    thread_local std::string folded;
    if (!text || bytes <= 0) return SQLITE_OK;
    if (!foldCaseUtf8(text, bytes, folded)) return SQLITE_ERROR;
    const int size = int(folded.size());
    if (size == 0) return SQLITE_OK;
    // Offsets name places in the folded text, clamped to the given one; nothing here reads them back.
    auto offset = [bytes](int at) { return at < bytes ? at : bytes; };
    if (flags & FTS5_TOKENIZE_QUERY) return addToken(ctx, 0, folded.data(), size, 0, bytes);
    auto next = [&](int at) {
        const int to = at + utf8Length(static_cast<unsigned char>(folded[size_t(at)]));
        return to < size ? to : size;
    };
    int end = 0;
    for (int n = 0; n < 3 && end < size; ++n) end = next(end);
    for (int from = 0; from < size; from = next(from)) {
        if (const int rc = addToken(ctx, 0, folded.data() + from, end - from, offset(from), offset(end)); rc != SQLITE_OK)
            return rc;
        if (end < size) end = next(end);
    }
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

// An index made another way, while it is taken apart in batches (see
// dropOldIndex): dropped at once, the index of a million messages would hold
// the database for seconds when the application starts.
constexpr const char *kOldTable = "MessageModel_text_old";

bool tableExists(SqliteConnection &c, const char *name) {
    auto st = c.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bindUtf8(1, name);
    return st.step() && st.int64(0) > 0;
}

// Removes up to `rows` rows of the old index's data; once none are left, the
// old index itself. False when there is no old index.
bool dropOldIndex(SqliteConnection &c, int rows) {
    if (!tableExists(c, kOldTable)) return false;
    // The rows up to 10 describe the index (its layout): dropping it opens it
    // first, which fails without them. The terms' pages come after them.
    const QByteArray data = quoted((QByteArray(kOldTable) + "_data").constData());
    auto st = c.prepare("DELETE FROM " + data + " WHERE rowid IN (SELECT rowid FROM " + data +
                        " WHERE rowid > 10 LIMIT ?)");
    st.bindInt(1, rows);
    st.run();
    if (c.changes() == 0) c.exec("DROP TABLE " + quoted(kOldTable));
    return true;
}

const QByteArray &rowIdColumn() {
    static const QByteArray c = quoted(kRowIdColumn);
    return c;
}

// Whether the messages table has the column of index numbers; adds it (and
// its index) when not.
bool ensureRowIdColumn(SqliteConnection &c) {
    bool present = false;
    {
        auto st = c.prepare("PRAGMA table_info(\"MessageModel\")");
        while (st.step()) present = present || st.text(1) == QLatin1String(kRowIdColumn);
    }
    if (!present) c.exec("ALTER TABLE \"MessageModel\" ADD COLUMN " + rowIdColumn() + " INTEGER");
    // Messages still to be indexed (NULL) stay out of it.
    c.exec("CREATE UNIQUE INDEX IF NOT EXISTS " + quoted("MessageModel_textRowId") + " ON \"MessageModel\"(" +
           rowIdColumn() + ") WHERE " + rowIdColumn() + " IS NOT NULL");
    return present;
}

// The number after the highest one a message holds.
qint64 nextRowId(SqliteConnection &c) {
    auto st = c.prepare("SELECT " + rowIdColumn() + " FROM \"MessageModel\" WHERE " + rowIdColumn() +
                        " IS NOT NULL ORDER BY " + rowIdColumn() + " DESC LIMIT 1");
    return st.step() ? st.int64(0) + 1 : 1;
}

// Every write adds a segment to the index; segments are merged once sixteen
// have gathered on a level instead of four, which leaves most of the merging
// out of the writes that save messages (a search reads a few more segments).
// That merging goes a little with every write. Only when sixty-four gather
// on a level is the whole level merged at once (by default at sixteen, which
// with the above made some writes wait for a level of a quarter of a million
// messages to be merged).
void setMerging(SqliteConnection &c) {
    c.exec("INSERT INTO " + quoted(kTable) + '(' + quoted(kTable) + ", rank) VALUES('automerge', 16)");
    c.exec("INSERT INTO " + quoted(kTable) + '(' + quoted(kTable) + ", rank) VALUES('crisismerge', 64)");
}

} // namespace

void registerTokenizer(sqlite3 *db) {
    fts5_api *api = fts5Api(db);
    if (!api) throw DbError(QStringLiteral("Full-text search is not available"));
    static fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    for (const char *name : {kTokenizerName, kOldTokenizerName}) {
        if (api->xCreateTokenizer(api, name, nullptr, &tokenizer, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

void ensureSchema(SqliteConnection &c) {
    const QByteArray index = quoted(kTable);
    // Without positions (detail=none) and sizes (columnsize=0): a search
    // checks every row the index names, so the index only has to name every
    // row that holds the term, and it stays small and quick to write.
    // Nothing is read back from the index but the numbers it names messages
    // by (content=''): writes hand it each text, and a search reads the rows.
    const QByteArray create = "CREATE VIRTUAL TABLE " + index + " USING fts5(content, content='', tokenize='" +
                              kTokenizerName + "', detail=none, columnsize=0)";
    const bool hadRowIds = ensureRowIdColumn(c);
    // An older index was kept by triggers, which made every message write
    // flush the index's pending terms; Writer does their work now.
    c.exec("DROP TRIGGER IF EXISTS \"MessageModel_text_insert\"; DROP TRIGGER IF EXISTS \"MessageModel_text_delete\";"
           " DROP TRIGGER IF EXISTS \"MessageModel_text_update\"");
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
    QByteArray made;
    {
        auto st = c.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        st.bindUtf8(1, kTable);
        if (st.step()) made = st.text(0).toUtf8();
    }
    if (haveState && made == create && hadRowIds) {
        setMerging(c);
        return;
    }
    // Missing, or made another way: made anew and built from the table. One
    // made another way is put aside, to be taken apart by the build (one
    // still being taken apart from before goes at once).
    if (!made.isEmpty()) {
        if (tableExists(c, kOldTable)) c.exec("DROP TABLE " + index);
        else c.exec("ALTER TABLE " + index + " RENAME TO " + quoted(kOldTable));
    }
    c.exec("DELETE FROM " + stateTable());
    c.exec(create);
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
    setMerging(c);
}

bool isReady(SqliteConnection &c) {
    auto st = c.prepare("SELECT ready FROM " + stateTable());
    return st.step() && st.int64(0) != 0;
}

bool buildStep(SqliteConnection &c, int rows) {
    // Pages of an old index first: a step of them costs about as much as a
    // step of messages.
    if (dropOldIndex(c, rows * 4)) return false;
    qint64 next = 0;
    qint64 target = 0;
    {
        auto st = c.prepare("SELECT ready, next, target FROM " + stateTable());
        if (!st.step() || st.int64(0) != 0) return true;
        next = st.int64(1);
        target = st.int64(2);
    }
    // The batch's messages, numbered where they have no number yet, go into
    // the index in the order of their numbers.
    struct Row {
        qint64 key;
        std::optional<qint64> rowId;
        QByteArray content; // null for a NULL
    };
    std::vector<Row> batch;
    {
        auto read = c.prepare("SELECT \"key\", \"content\", " + rowIdColumn() +
                              " FROM \"MessageModel\" WHERE \"key\" >= ? AND \"key\" <= ? ORDER BY \"key\" LIMIT ?");
        read.bindInt(1, next);
        read.bindInt(2, target);
        read.bindInt(3, rows);
        while (read.step()) {
            Row &row = batch.emplace_back(Row{read.int64(0), std::nullopt, {}});
            if (!read.isNull(2)) row.rowId = read.int64(2);
            if (const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(read.handle(), 1)))
                row.content = QByteArray(p, sqlite3_column_bytes(read.handle(), 1));
        }
    }
    const int done = int(batch.size());
    const qint64 last = batch.empty() ? next : batch.back().key;
    if (std::any_of(batch.begin(), batch.end(), [](const Row &r) { return !r.rowId; })) {
        auto number = c.prepare("UPDATE \"MessageModel\" SET " + rowIdColumn() + " = ? WHERE \"key\" = ?");
        qint64 fresh = nextRowId(c);
        for (Row &row : batch) {
            if (row.rowId) continue;
            row.rowId = fresh++;
            number.bindInt(1, *row.rowId);
            number.bindInt(2, row.key);
            number.run();
            sqlite3_reset(number.handle());
        }
    }
    std::sort(batch.begin(), batch.end(), [](const Row &a, const Row &b) { return *a.rowId < *b.rowId; });
    auto add = c.prepare("INSERT INTO " + quoted(kTable) + "(rowid, content) VALUES(?, ?)");
    for (const Row &row : batch) {
        if (row.content.isNull()) continue;
        add.bindInt(1, *row.rowId);
        sqlite3_bind_text(add.handle(), 2, row.content.constData(), int(row.content.size()), SQLITE_STATIC);
        add.run();
        sqlite3_reset(add.handle());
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
    c.exec("DELETE FROM \"MessageModel\"");
    // Nothing is left to build.
    c.exec("UPDATE " + stateTable() + " SET ready = 1, next = -9223372036854775808, target = 0");
}

QByteArray matchExpression(const QString &term) {
    const QByteArray utf8 = term.toUtf8();
    std::string folded;
    if (!foldCaseUtf8(utf8.constData(), int(utf8.size()), folded) || folded.empty()) return {};
    std::vector<size_t> starts;
    for (size_t i = 0; i < folded.size(); i += size_t(utf8Length(static_cast<unsigned char>(folded[i]))))
        starts.push_back(i);
    starts.push_back(folded.size());
    const size_t chars = starts.size() - 1;
    auto phrase = [&](size_t from, size_t to) {
        QByteArray piece = QByteArray::fromStdString(folded.substr(starts[from], starts[to] - starts[from]));
        piece.replace('"', "\"\"");
        return '"' + piece + '"';
    };
    // Up to three characters: every piece that starts with the term (a piece
    // is the term itself when it has three). Longer: every piece of three
    // characters in the term.
    if (chars < 3) return phrase(0, chars) + " *";
    QList<QByteArray> pieces;
    for (size_t k = 0; k + 3 <= chars; ++k) {
        QByteArray p = phrase(k, k + 3);
        if (!pieces.contains(p)) pieces << p;
    }
    return pieces.join(" AND ");
}

// ---- Writer -----------------------------------------------------------------

Writer::Writer(SqliteConnection &c) : _c(c) {
    auto st = c.prepare("SELECT ready, next, target FROM " + stateTable());
    if (st.step()) {
        _ready = st.int64(0) != 0;
        _next = st.int64(1);
        _target = st.int64(2);
    }
}

bool Writer::indexed(qint64 key) const { return _ready || key < _next || key > _target; }

Writer::Stored Writer::stored(qint64 key) {
    static const QByteArray sql =
        "SELECT \"content\", " + rowIdColumn() + " FROM \"MessageModel\" WHERE \"key\" = ?";
    auto st = _c.prepare(sql);
    st.bindInt(1, key);
    Stored out;
    if (!st.step()) return out;
    if (const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0)))
        out.content = QByteArray(p, sqlite3_column_bytes(st.handle(), 0));
    if (!st.isNull(1)) out.rowId = st.int64(1);
    return out;
}

void Writer::add(qint64 rowId, const QByteArray &content) {
    if (content.isNull()) return;
    static const QByteArray sql = "INSERT INTO " + quoted(kTable) + "(rowid, content) VALUES(?, ?)";
    auto st = _c.prepare(sql);
    st.bindInt(1, rowId);
    sqlite3_bind_text(st.handle(), 2, content.constData(), int(content.size()), SQLITE_STATIC);
    st.run();
}

void Writer::drop(qint64 rowId, const QByteArray &content) {
    if (content.isNull()) return;
    static const QByteArray sql =
        "INSERT INTO " + quoted(kTable) + '(' + quoted(kTable) + ", rowid, content) VALUES('delete', ?, ?)";
    auto st = _c.prepare(sql);
    st.bindInt(1, rowId);
    sqlite3_bind_text(st.handle(), 2, content.constData(), int(content.size()), SQLITE_STATIC);
    st.run();
}

std::optional<qint64> Writer::newRowId(qint64 key) {
    if (!indexed(key)) return std::nullopt;
    if (_nextRowId == 0) _nextRowId = nextRowId(_c);
    return _nextRowId;
}

void Writer::inserted(qint64 key, std::optional<qint64> rowId) {
    if (!rowId) return;
    _nextRowId = *rowId + 1;
    Change &change = _changes[key];
    change.rowId = *rowId;
    change.stored = stored(key).content;
}

std::optional<qint64> Writer::beforeWrite(qint64 key) {
    if (!indexed(key)) return std::nullopt;
    if (auto it = _changes.find(key); it != _changes.end()) return it->second.rowId;
    const Stored old = stored(key);
    Change &change = _changes[key];
    if (old.rowId) {
        change.rowId = *old.rowId;
        change.indexed = old.content;
    } else {
        // Stored without a number: nothing of it is in the index yet.
        change.rowId = *newRowId(key);
        ++_nextRowId;
    }
    return change.rowId;
}

void Writer::afterWrite(qint64 key) {
    auto it = _changes.find(key);
    if (it == _changes.end()) return;
    it->second.stored = stored(key).content;
}

void Writer::beforeDelete(qint64 key) {
    if (!indexed(key)) return;
    auto it = _changes.find(key);
    if (it != _changes.end()) {
        it->second.stored = QByteArray();
        return;
    }
    const Stored old = stored(key);
    if (!old.rowId) return; // nothing of it in the index
    Change &change = _changes[key];
    change.rowId = *old.rowId;
    change.indexed = old.content;
}

void Writer::finish() {
    // In ascending order of the index's numbers: the index takes rows in that
    // order into its pending terms, and writes those out whenever a number
    // comes lower than the one before.
    std::vector<const Change *> order;
    order.reserve(_changes.size());
    for (const auto &[key, change] : _changes) {
        if (change.indexed.isNull() == change.stored.isNull() && change.indexed == change.stored) continue;
        order.push_back(&change);
    }
    std::sort(order.begin(), order.end(), [](const Change *a, const Change *b) { return a->rowId < b->rowId; });
    for (const Change *change : order) {
        drop(change->rowId, change->indexed);
        add(change->rowId, change->stored);
    }
    _changes.clear();
}

} // namespace lirune::message_text_index
