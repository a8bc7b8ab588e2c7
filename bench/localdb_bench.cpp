// Local database: our collections against bare sqlite3 prepared statements on
// the same schema and the same file layout (the floor).
//   put 10,000 messages in one transaction;
//   newest 50 messages of one chat out of 1,000,000 stored;
//   the local message search: the newest 50 messages whose content contains a
//   term (letter case ignored) out of 1,000,000, for common and rare terms of
//   one to four characters in Chinese, Latin and emoji, against the bare FTS5
//   query on the same index (the floor);
//   the cost of the full-text index on inserts, both for bare inserts (with
//   and without the index's statements per row) and for our putAll (with and
//   without the index kept), and on the file's size.

#include "bench_support.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/message_text_index.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/sqlite_connection.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lirune;

namespace {

// Generates messages from an index number, writes them through LocalDatabase and through
// hand-written sqlite3 statements, and times inserts, reads and searches on both sides. The
// floor's rows are derived from the same generated messages, so both sides store equal values.
// LocalDatabase creates the schema for either side in a temporary folder, and BareTextIndex does
// the full-text bookkeeping for the bare one. The put inputs and the million-message database are
// globals that must be filled before the benchmarks run. Afterwards the medians are looked up by
// benchmark name and argument and printed.
constexpr int kPutBatch = 10000;
constexpr int kStored = 1000000;
// A million messages over 1000 chats gives each chat 1000, well above the 50 that the newest-50
// benchmarks require of every read.
constexpr int kChats = 1000;
// Microseconds since the epoch. Message i is created i milliseconds later, so a higher index is
// always a newer message.
constexpr qint64 kBaseUs = 1700000000000000;

QString chatIdOf(int i) { return QStringLiteral("chat-%1").arg(i % kChats); }

// The result depends on the index alone, which is what lets the two sides be given equal data in
// separate calls.
MessageModel messageAt(int i) {
    MessageModel m{StoredRecordTag{}};
    m.id = QStringLiteral("msg-%1").arg(i);
    m.chatId = chatIdOf(i);
    m.senderId = QStringLiteral("user-%1").arg(i % 50);
    m.senderName = QStringLiteral("Sender %1").arg(i % 50);
    // Every message holds common words, emoji and Chinese; one in 100,000 also
    // holds the rare ones the search looks for.
    static const char16_t *const words[] = {u"今天", u"吃饭", u"爬山", u"下雨", u"开会", u"周末", u"电影", u"咖啡"};
    // The word goes by i % 8 and the emoji by i % 4, so each word always comes with the same
    // emoji: 爬山 (2) with 👍, for example. In a million messages each word occurs 125,000 times and
    // each emoji 250,000 times.
    static const char16_t *const emoji[] = {u"😀", u"🎉", u"👍", u"❤"};
    m.content = QStringLiteral("message number %1 with a handful of words %2 %3")
                    .arg(i)
                    .arg(QString::fromUtf16(words[i % 8]), QString::fromUtf16(emoji[i % 4]));
    // Hits 77, 100077, 200077 and so on, ten messages in the million. The put batches cover
    // indexes 0 to 99,999 and so hold just one.
    if (i % 100000 == 77) m.content += QStringLiteral(" Zq 龙舟节 🦄");
    // Widened before the multiplication; in int the product would overflow from index 2,147,484
    // on.
    m.createdAt = Timestamp::fromMicros(kBaseUs + qint64(i) * 1000);
    m.seq = i;
    m.status = MsgStatus::sent;
    m.isOutgoing = i % 2;
    return m;
}

// The floor's input: the same values, already UTF-8.
struct BareRow {
    qint64 key;
    std::string id, chatId, senderId, senderName, content;
    qint64 createdAt, seq, status, isOutgoing;
};

// Text is converted to UTF-8 here, ahead of the timed loops, so the floor's figures contain no
// conversion.
BareRow bareRowAt(int i) {
    const MessageModel m = messageAt(i);
    // Values are matched to BareRow's members by position. The last four are all qint64, so
    // swapping two of them would still compile.
    return {m.recordId(), m.id.toStdString(), m.chatId.toStdString(), m.senderId.toStdString(),
            m.senderName.toStdString(), m.content.toStdString(), m.createdAt.micros(), m.seq, qint64(m.status),
            qint64(m.isOutgoing)};
}

// The order here fixes both the parameter numbers of the insert and the column order of the bare
// selects. The key and textRowId are left out because bareInsertSql adds them itself.
const char *kColumns[] = {"chatId", "clientMsgId", "contactAvatar", "contactName", "contactUserId", "contactUsername",
                          "content", "createdAt", "editedAt", "fileName", "forwardFrom", "id", "isDeleted",
                          "isOutgoing", "isRead", "localPath", "mediaDuration", "mediaHeight", "mediaSize",
                          "mediaWidth", "reactions", "remoteUrl", "replyToId", "replyToPreview", "senderAvatar",
                          "senderEmojiAvatar", "senderId", "senderName", "senderNicknameColor", "seq", "status",
                          "thumbnail", "type"};

// With the index, the statement also stores the number the index names the
// message by (the last parameter), as ours does; onlyNew leaves a stored
// message as it is.
std::string bareInsertSql(bool withIndex, bool onlyNew = false) {
    // Three lists grow in step, one entry per column: chatId adds its quoted name, a question
    // mark, and an assignment from excluded. The key is missing from the assignments because it is
    // what the conflict is found by.
    std::string cols = "\"key\"", vals = "?", set;
    for (const char *c : kColumns) {
        cols += std::string(",\"") + c + "\"";
        vals += ",?";
        if (!set.empty()) set += ',';
        set += std::string("\"") + c + "\"=excluded.\"" + c + "\"";
    }
    if (withIndex) {
        cols += ",\"textRowId\"";
        vals += ",?";
        // A number already stored wins over the new one, because the index holds the message's
        // text under that number. The new one is used only where the column is NULL.
        set += ",\"textRowId\"=coalesce(\"textRowId\",excluded.\"textRowId\")";
    }
    // On a conflict this changes no row, which BareTextIndex::insert recognises by
    // sqlite3_changes.
    if (onlyNew) return "INSERT INTO \"MessageModel\"(" + cols + ") VALUES(" + vals + ") ON CONFLICT(\"key\") DO NOTHING";
    return "INSERT INTO \"MessageModel\"(" + cols + ") VALUES(" + vals + ") ON CONFLICT(\"key\") DO UPDATE SET " + set;
}
// The key is parameter 1 and the 33 columns take 2 to 34, so this is 35. It exists only in
// statements built with the index.
constexpr int kRowIdParameter = int(std::size(kColumns)) + 2;

// Turns a column name into its parameter number: content, at position 6, gives 8. A name that is
// not in the list gives -1.
int columnIndex(const char *name) {
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        if (std::string(kColumns[i]) == name) return i + 2; // parameter number (key is 1)
    return -1;
}

// The parameter numbers are looked up on the first call only, so later rows pay for the binds
// alone. Columns that are not bound here stay NULL.
void bindBare(sqlite3_stmt *st, const BareRow &r) {
    static const int pId = columnIndex("id"), pChat = columnIndex("chatId"), pSender = columnIndex("senderId"),
                     pName = columnIndex("senderName"), pContent = columnIndex("content"),
                     pCreated = columnIndex("createdAt"), pSeq = columnIndex("seq"), pStatus = columnIndex("status"),
                     pOut = columnIndex("isOutgoing"), pDel = columnIndex("isDeleted"), pRead = columnIndex("isRead"),
                     pType = columnIndex("type");
    sqlite3_bind_int64(st, 1, r.key);
    // SQLITE_STATIC makes sqlite use the row's own memory, so the row must stay alive and
    // unchanged until the statement has been stepped.
    sqlite3_bind_text(st, pId, r.id.data(), int(r.id.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, pChat, r.chatId.data(), int(r.chatId.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, pSender, r.senderId.data(), int(r.senderId.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, pName, r.senderName.data(), int(r.senderName.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, pContent, r.content.data(), int(r.content.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, pCreated, r.createdAt);
    sqlite3_bind_int64(st, pSeq, r.seq);
    sqlite3_bind_int64(st, pStatus, r.status);
    sqlite3_bind_int64(st, pOut, r.isOutgoing);
    sqlite3_bind_int64(st, pDel, 0);
    sqlite3_bind_int64(st, pRead, 0);
    sqlite3_bind_int64(st, pType, 0);
}

// Opens without the create flag, so the file has to exist already; freshDatabase makes it. NOMUTEX
// means the connection must not be used by two threads at once. The caller closes it.
sqlite3 *openBare(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The same connection settings as ours, and the index's tokenizer.
    sqlite3_exec(db, LocalDatabase::connectionSettings(), nullptr, nullptr, nullptr);
    // FTS5 tokenizers belong to a connection, so each bare connection needs this before it
    // prepares a statement on the index.
    message_text_index::registerTokenizer(db);
    return db;
}

// What the full-text index adds to a bare insert, as its writer does it: a
// new message is inserted with the next number and its text read back; one
// already stored is read before and after it is overwritten; at the end the
// changed texts go into the index in the order of their numbers.
struct BareTextIndex {
    sqlite3 *db = nullptr;
    // Owned by this object and finalized in its destructor, so it must not be copied. Its users
    // end its scope before they close the connection.
    sqlite3_stmt *read = nullptr, *add = nullptr, *drop = nullptr, *last = nullptr, *insertNew = nullptr;
    explicit BareTextIndex(sqlite3 *db) : db(db) {
        sqlite3_prepare_v3(db, "SELECT \"content\", \"textRowId\" FROM \"MessageModel\" WHERE \"key\" = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &read, nullptr);
        sqlite3_prepare_v3(db, "INSERT INTO \"MessageModel_text\"(rowid, content) VALUES(?, ?)", -1,
                           SQLITE_PREPARE_PERSISTENT, &add, nullptr);
        // FTS5's delete command works out the entries to remove from the text it is given. It
        // therefore needs exactly the text that was indexed, which is why the old content is read
        // before an overwrite.
        sqlite3_prepare_v3(db,
                           "INSERT INTO \"MessageModel_text\"(\"MessageModel_text\", rowid, content)"
                           " VALUES('delete', ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &drop, nullptr);
        sqlite3_prepare_v3(db,
                           "SELECT \"textRowId\" FROM \"MessageModel\" WHERE \"textRowId\" IS NOT NULL"
                           " ORDER BY \"textRowId\" DESC LIMIT 1",
                           -1, SQLITE_PREPARE_PERSISTENT, &last, nullptr);
        const std::string sql = bareInsertSql(true, true);
        sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insertNew, nullptr);
    }
    ~BareTextIndex() {
        sqlite3_finalize(read);
        sqlite3_finalize(add);
        sqlite3_finalize(drop);
        sqlite3_finalize(last);
        sqlite3_finalize(insertNew);
    }
    struct Stored {
        std::optional<std::string> text; // none for a missing row or a NULL
        std::optional<qint64> rowId;
    };
    // The text is copied out because sqlite's pointer is no longer valid after the reset. The
    // reset also ends the read, leaving the statement ready for the next key.
    Stored stored(qint64 key) {
        sqlite3_bind_int64(read, 1, key);
        Stored out;
        if (sqlite3_step(read) == SQLITE_ROW) {
            // Asking for the text first makes the byte count that follows the length in UTF-8. A
            // NULL gives no pointer and leaves the optional empty, which keeps it apart from an
            // empty string.
            if (const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(read, 0)))
                out.text.emplace(p, size_t(sqlite3_column_bytes(read, 0)));
            if (sqlite3_column_type(read, 1) != SQLITE_NULL) out.rowId = sqlite3_column_int64(read, 1);
        }
        sqlite3_reset(read);
        return out;
    }
    // Serves both the add and the drop statement, since each takes the number first and the text
    // second. Without a text there is nothing to index or remove.
    void put(sqlite3_stmt *st, qint64 rowId, const std::optional<std::string> &text) {
        if (!text) return;
        sqlite3_bind_int64(st, 1, rowId);
        sqlite3_bind_text(st, 2, text->data(), int(text->size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) qFatal("index write failed");
        sqlite3_reset(st);
    }
    // The text from before the batch and the text after it. A new message has no indexed text, so
    // finish() only adds it.
    struct Change {
        qint64 rowId = 0;
        std::optional<std::string> indexed, now;
    };
    // Keyed by message, so one written several times in a batch still gets a single index update.
    std::map<qint64, Change> changes;
    // Zero means the next number has not been looked up in this batch; real numbers start at 1.
    qint64 nextRowId = 0;
    // Stores the row when no message is stored under its key; false when one is.
    bool insert(const BareRow &r) {
        // One lookup serves the whole batch. If the highest stored number is 20,000 the next is
        // 20,001; with no numbered message it is 1.
        if (nextRowId == 0) {
            nextRowId = sqlite3_step(last) == SQLITE_ROW ? sqlite3_column_int64(last, 0) + 1 : 1;
            sqlite3_reset(last);
        }
        bindBare(insertNew, r);
        sqlite3_bind_int64(insertNew, kRowIdParameter, nextRowId);
        if (sqlite3_step(insertNew) != SQLITE_DONE) qFatal("insert failed: %s", sqlite3_errmsg(db));
        sqlite3_reset(insertNew);
        // No changed row means the key was already stored. The number has not been used up then,
        // because it is advanced only below.
        if (sqlite3_changes(db) != 1) return false;
        Change &c = changes[r.key];
        c.rowId = nextRowId++;
        c.now = stored(r.key).text;
        return true;
    }
    // The number the stored message keeps.
    qint64 beforeWrite(qint64 key) {
        // A message already touched in this batch keeps its first entry. The index still holds the
        // text from before the batch, and replacing that with an intermediate text would make the
        // later delete wrong.
        auto it = changes.find(key);
        if (it != changes.end()) return it->second.rowId;
        Stored old = stored(key);
        Change &c = changes[key];
        c.rowId = old.rowId ? *old.rowId : nextRowId++;
        c.indexed = std::move(old.text);
        return c.rowId;
    }
    // Relies on the entry made by beforeWrite or insert, which holds the number. The content is
    // read back from the table, so it is the text as stored.
    void afterWrite(qint64 key) { changes[key].now = stored(key).text; }
    // Writes the collected changes to the index. Messages whose text came out the same are
    // skipped, while a new one differs because an empty optional is unequal to a text.
    void finish() {
        std::vector<const Change *> order;
        for (const auto &[key, c] : changes)
            if (c.indexed != c.now) order.push_back(&c);
        // The map is ordered by message key, not by number, hence the sort. The pointers stay
        // valid because the map is not changed until it is cleared.
        std::sort(order.begin(), order.end(), [](const Change *a, const Change *b) { return a->rowId < b->rowId; });
        for (const Change *c : order) {
            // The old entry goes before the new one is added, as both use the same number.
            put(drop, c->rowId, c->indexed);
            put(add, c->rowId, c->now);
        }
        changes.clear();
        // Makes the next batch look up the highest number again.
        nextRowId = 0;
    }
};

// Keeps our putAll from keeping the index: every key counts as one a build
// has yet to reach.
void stopIndexUpkeep(sqlite3 *db) {
    // The two values are the lowest and highest 64-bit integers, so no key can fall outside the
    // range.
    sqlite3_exec(db,
                 "UPDATE \"MessageModel_text_state\" SET ready = 0, next = -9223372036854775808,"
                 " target = 9223372036854775807",
                 nullptr, nullptr, nullptr);
}

// A database folder with our schema in it.
std::unique_ptr<QTemporaryDir> freshDatabase() {
    // The database object is destroyed on return, so the caller gets a folder that this function
    // no longer has open. The folder is deleted along with the returned pointer.
    auto dir = std::make_unique<QTemporaryDir>();
    LocalDatabase db;
    if (!QCoro::waitFor(db.open(dir->path())).ok()) qFatal("cannot open database");
    return dir;
}

// Writes n rows in one transaction. With an index, a new message is finished by index->insert; for
// a stored one the old text is noted, the row overwritten and the new text read back. Without an
// index, st handles every row.
void bareInsert(sqlite3 *db, sqlite3_stmt *st, const std::vector<BareRow> &rows, int from, int n,
                BareTextIndex *index) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = from; i < from + n; ++i) {
        const BareRow &r = rows[size_t(i)];
        if (index && index->insert(r)) continue;
        bindBare(st, r);
        // The statement must have been built with the index, or this parameter does not exist. The
        // number has to be fetched before the step, while the old text can still be read.
        if (index) sqlite3_bind_int64(st, kRowIdParameter, index->beforeWrite(r.key));
        if (sqlite3_step(st) != SQLITE_DONE) qFatal("insert failed: %s", sqlite3_errmsg(db));
        sqlite3_reset(st);
        if (index) index->afterWrite(r.key);
    }
    // Runs before the commit, so messages and their index entries become visible together and the
    // index work is part of the measured time.
    if (index) index->finish();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// ---- put 10,000 in one transaction ------------------------------------------

constexpr int kPutRounds = 10;
// One batch per round for our side. The bare input is a single flat vector in which round r starts
// at r * 10,000, so round 3 uses rows 30,000 to 39,999.
std::vector<QList<MessageModel>> g_putInput;
std::vector<BareRow> g_bareInput;

void BM_PutOurs(benchmark::State &state) {
    auto dir = freshDatabase();
    LocalDatabase db;
    QCoro::waitFor(db.open(dir->path()));
    const bool keepIndex = state.range(0) == 1;
    if (!keepIndex) {
        // After the open's build step (none: the file is empty), so that no build runs either.
        QCoro::waitFor(db.messageModels().where().count());
        QCoreApplication::processEvents();
        QCoro::waitFor(db.runJob<void>([](SqliteConnection &c) { stopIndexUpkeep(c.handle()); }));
    }
    // The loop runs inside one coroutine and co_awaits each call, as the
    // application does on its event loop.
    auto run = [&]() -> QCoro::Task<void> {
        // Each iteration stores a new batch, so all rows are inserts and none overwrite. The
        // registration fixes the iterations at kPutRounds; more would run past the end of the
        // input.
        int round = 0;
        for (auto _ : state) {
            auto r = co_await db.messageModels().putAll(g_putInput[size_t(round++)]);
            if (!r.ok()) state.SkipWithError(qPrintable(r.error()));
        }
    };
    // Blocks until the coroutine has finished, which keeps the lambda and the locals it refers to
    // alive for as long as they are used.
    QCoro::waitFor(run());
    // The figure without the index holds none of its work.
    auto indexed = QCoro::waitFor(db.runJob<qint64>([](SqliteConnection &c) {
        // Every generated message contains the word message, so a prefix search for me counts all
        // indexed rows. Ten rounds must give 100,000 with the index kept and 0 without it.
        auto st = c.prepare("SELECT count(*) FROM \"MessageModel_text\"('\"me\" *')");
        return st.step() ? st.int64(0) : qint64(-1);
    }));
    if (indexed.value() != (keepIndex ? qint64(kPutBatch) * state.iterations() : 0)) state.SkipWithError("index rows");
}

void BM_PutBare(benchmark::State &state) {
    auto dir = freshDatabase();
    sqlite3 *db = openBare(dir->filePath(LocalDatabase::fileName()));
    sqlite3_stmt *st = nullptr;
    const std::string sql = bareInsertSql(state.range(0) == 1);
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    {
        // The block makes the index finalize its statements before the connection is closed below.
        std::optional<BareTextIndex> index;
        if (state.range(0) == 1) index.emplace(db);
        int round = 0;
        for (auto _ : state)
            bareInsert(db, st, g_bareInput, kPutBatch * round++, kPutBatch, index ? &*index : nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

// ---- newest 50 of one chat out of 1,000,000 ------------------------------------

std::unique_ptr<QTemporaryDir> g_bigDir;
// Points at a local of main and owns nothing. It is set only after the big file has been filled
// and opened.
LocalDatabase *g_bigDb = nullptr;

void BM_Newest50Ours(benchmark::State &state) {
    qint64 rows = 0;
    auto run = [&]() -> QCoro::Task<void> {
        int i = 0;
        for (auto _ : state) {
            // 37 and 1000 have no common factor, so the reads go chat-0, chat-37, chat-74 and so
            // on through all 1000 chats before one comes again.
            const QString chatId = chatIdOf(i++ * 37);
            auto r = co_await g_bigDb->messageModels()
                         .where()
                         .filter(MessageModelQueryFilter::chatIdEqualTo(chatId))
                         .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                         .limit(50)
                         .findAll();
            // A failed query adds nothing, so the total check after the loop reports it as well as
            // a short result.
            rows += r.ok() ? r->size() : 0;
        }
    };
    QCoro::waitFor(run());
    if (rows != qint64(state.iterations()) * 50) state.SkipWithError("wrong row count");
}

void BM_Newest50Bare(benchmark::State &state) {
    sqlite3 *db = openBare(g_bigDir->filePath(LocalDatabase::fileName()));
    std::string cols;
    for (const char *c : kColumns) cols += std::string(cols.empty() ? "" : ",") + "\"" + c + "\"";
    const std::string sql = "SELECT " + cols + " FROM \"MessageModel\" WHERE \"chatId\" = ? ORDER BY \"createdAt\" DESC LIMIT 50";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    int i = 0;
    qint64 rows = 0, bytes = 0;
    for (auto _ : state) {
        const std::string chatId = chatIdOf(i++ * 37).toStdString();
        sqlite3_bind_text(st, 1, chatId.data(), int(chatId.size()), SQLITE_STATIC);
        // Every column of every row is fetched, so the floor also pays for reading the values out
        // and not just for finding the rows. A NULL counts as 0.
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < int(std::size(kColumns)); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    sqlite3_column_text(st, c);
                    bytes += sqlite3_column_bytes(st, c);
                } else {
                    bytes += sqlite3_column_int64(st, c);
                }
            }
        }
        sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(bytes);
    if (rows != qint64(state.iterations()) * 50) state.SkipWithError("wrong row count");
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

void fillBigDatabase() {
    QElapsedTimer t;
    t.start();
    g_bigDir = freshDatabase();
    // LOCALDB_BENCH_BIG=<file>: keep the filled file there and reuse it on later runs.
    if (qEnvironmentVariableIsSet("LOCALDB_BENCH_BIG")) {
        const QString keep = qEnvironmentVariable("LOCALDB_BENCH_BIG");
        if (QFile::exists(keep)) {
            // QFile::copy does not overwrite, so the empty database has to go first.
            QFile::remove(g_bigDir->filePath(LocalDatabase::fileName()));
            QFile::copy(keep, g_bigDir->filePath(LocalDatabase::fileName()));
            // Leaves before the fill time is printed, so a run on a kept file has no such figure.
            return;
        }
    }
    sqlite3 *db = openBare(g_bigDir->filePath(LocalDatabase::fileName()));
    sqlite3_stmt *st = nullptr;
    const std::string sql = bareInsertSql(true);
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    std::vector<BareRow> rows;
    // Limits the rows held in memory and the size of a transaction. It must divide kStored evenly,
    // as it does here with ten chunks, or the last one would store too many.
    constexpr int kChunk = 100000;
    {
        BareTextIndex index(db);
        for (int from = 0; from < kStored; from += kChunk) {
            rows.clear();
            for (int i = from; i < from + kChunk; ++i) rows.push_back(bareRowAt(i));
            // Starts at 0 because the vector holds only the current chunk.
            bareInsert(db, st, rows, 0, kChunk, &index);
        }
    }
    sqlite3_finalize(st);
    // Moves what the write-ahead log still holds into the main file, the only one that is copied
    // and whose size is measured.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (qEnvironmentVariableIsSet("LOCALDB_BENCH_BIG"))
        QFile::copy(g_bigDir->filePath(LocalDatabase::fileName()), qEnvironmentVariable("LOCALDB_BENCH_BIG"));
    lirune::bench::printFigure("localdb_fill_1m_messages", double(t.elapsed()), "ms");
}


// ---- local message search: first 50 hits out of 1,000,000 --------------------

struct SearchTerm {
    const char *name;
    const char *text;
};
// An entry's position is its benchmark argument and is used again for the lookup in main. HAND and
// zQ differ in case from the stored text, so they also exercise case folding. The term 4242 can
// match only in the message number, which it does 299 times in the million.
const SearchTerm kSearchTerms[] = {
    {"latin1_common", "a"},  {"latin2_common", "ha"},    {"latin4_common", "HAND"}, {"latin1_rare", "q"},
    {"latin2_rare", "zQ"},   {"latin4_rare", "4242"},    {"chinese1_common", "吃"}, {"chinese2_common", "爬山"},
    {"chinese1_rare", "龙"}, {"chinese3_rare", "龙舟节"}, {"emoji1_common", "🎉"},   {"emoji1_rare", "🦄"},
    {"long_common", "handful of words"},
};

void BM_Search50Ours(benchmark::State &state) {
    const QString text = QString::fromUtf8(kSearchTerms[state.range(0)].text);
    qint64 rows = 0;
    auto run = [&]() -> QCoro::Task<void> {
        for (auto _ : state) {
            auto r = co_await g_bigDb->messageModels()
                         .where()
                         .filter(MessageModelQueryFilter::contentContains(text))
                         .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                         .limit(50)
                         .findAll();
            rows += r.ok() ? r->size() : 0;
        }
    };
    QCoro::waitFor(run());
    // A fixed total cannot be required as for the newest 50: the rare terms match as few as ten
    // messages. Only finding nothing at all counts as an error.
    if (rows == 0) state.SkipWithError("no hits");
}

// The floor: the index's own MATCH query on bare sqlite3, sorted newest first.
void BM_Search50Bare(benchmark::State &state) {
    sqlite3 *db = openBare(g_bigDir->filePath(LocalDatabase::fileName()));
    std::string cols;
    for (const char *c : kColumns) cols += std::string(cols.empty() ? "" : ",") + "\"" + c + "\"";
    const std::string sql = "SELECT " + cols +
                            " FROM \"MessageModel\" WHERE \"textRowId\" IN (SELECT rowid FROM \"MessageModel_text\""
                            " WHERE \"MessageModel_text\" MATCH ?) ORDER BY \"createdAt\" DESC LIMIT 50";
    sqlite3_stmt *st = nullptr;
    // Stops at once when the statement cannot be prepared, for example because the tokenizer is
    // not registered.
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    // Built once before the loop, so turning the term into a match expression is not part of the
    // floor's time.
    const QByteArray match = message_text_index::matchExpression(QString::fromUtf8(kSearchTerms[state.range(0)].text));
    qint64 rows = 0, bytes = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, match.constData(), int(match.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < int(std::size(kColumns)); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    sqlite3_column_text(st, c);
                    bytes += sqlite3_column_bytes(st, c);
                }
            }
        }
        sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (rows == 0) state.SkipWithError("no hits");
}

void searchArgs(benchmark::internal::Benchmark *b) {
    for (int i = 0; i < int(std::size(kSearchTerms)); ++i) b->Arg(i);
}

// Bytes of the file taken by the full-text index's tables.
qint64 textIndexBytes(const QString &path) {
    // Returns -1 when the query cannot run, as with an sqlite built without the dbstat table, and
    // main then leaves the index figures out. The name pattern covers the index's helper tables
    // too, and whole pages are counted.
    sqlite3 *db = openBare(path);
    sqlite3_stmt *st = nullptr;
    qint64 bytes = -1;
    if (sqlite3_prepare_v2(db, "SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'MessageModel_text%'", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        bytes = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return bytes;
}

} // namespace

// Argument 0 is without the text index and 1 with it. Wall time is used so that waiting and any
// work on other threads count as well.
BENCHMARK(BM_PutOurs)->Arg(0)->Arg(1)->Iterations(kPutRounds)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PutBare)->Arg(0)->Arg(1)->Iterations(kPutRounds)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Newest50Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Newest50Bare)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Registered in milliseconds, unlike the benchmarks above, so the collected search times are
// already in that unit.
BENCHMARK(BM_Search50Ours)->Apply(searchArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Search50Bare)->Apply(searchArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every repetition of every benchmark; the figures are medians, so
// that one disturbed repetition on a shared machine does not decide.
class MedianCollector : public lirune::bench::Collector {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &r : runs) {
            // Leaves out the library's own aggregates, such as mean and deviation, which would
            // otherwise be mixed in with the measured times.
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string args = r.run_name.args;
            // The key is the function name with its arguments, such as BM_PutOurs/1, without the
            // iteration and real-time suffixes of the full name. The value is the time per
            // iteration in the unit the benchmark was registered with.
            all[r.run_name.function_name + (args.empty() ? "" : "/" + args)].push_back(r.GetAdjustedRealTime());
        }
        Collector::ReportRuns(runs);
    }
    // Gives 0 for a benchmark that did not run, for instance because of a filter on the command
    // line.
    double median(const std::string &function) const {
        auto it = all.find(function);
        if (it == all.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        // Of five values this is the third; of an even count it is the upper of the middle two,
        // the third of four.
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> all;
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Five repetitions, ours and the floor interleaved, unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    // Named variables because args keeps pointers into them, which must stay valid while the
    // library reads the flags.
    std::string reps = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    // A search from position 0 that must match there is a prefix test, so the flag is found
    // whatever its value. Giving it also leaves out the interleaving flag.
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(reps.data());
        args.push_back(interleave.data());
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    for (int r = 0; r < kPutRounds; ++r) {
        QList<MessageModel> batch;
        batch.reserve(kPutBatch);
        for (int i = 0; i < kPutBatch; ++i) {
            // Both inputs use the same index, so the two sides store the same 100,000 messages.
            batch << messageAt(r * kPutBatch + i);
            g_bareInput.push_back(bareRowAt(r * kPutBatch + i));
        }
        g_putInput.push_back(batch);
    }
    // Comes before the open below, because filling may delete and replace the database file.
    fillBigDatabase();
    LocalDatabase big;
    if (!QCoro::waitFor(big.open(g_bigDir->path())).ok()) qFatal("cannot open the big database");
    g_bigDb = &big;

    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Every benchmark reports microseconds.
    const double putOurs = collector.median("BM_PutOurs/1");
    const double putOursNoIndex = collector.median("BM_PutOurs/0");
    const double putBare = collector.median("BM_PutBare/1");
    const double putBareNoIndex = collector.median("BM_PutBare/0");
    const double readOurs = collector.median("BM_Newest50Ours");
    const double readBare = collector.median("BM_Newest50Bare");
    // The put times are per batch in microseconds, so dividing by 1000 gives milliseconds for
    // 10,000 messages.
    lirune::bench::printFigure("localdb_put_10k_ours", putOurs / 1e3, "ms");
    lirune::bench::printFigure("localdb_put_10k_ours_without_text_index", putOursNoIndex / 1e3, "ms");
    lirune::bench::printFigure("localdb_put_10k_bare", putBare / 1e3, "ms");
    lirune::bench::printFigure("localdb_put_10k_bare_without_text_index", putBareNoIndex / 1e3, "ms");
    lirune::bench::printFigure("localdb_newest50_of_1m_ours", readOurs, "us");
    lirune::bench::printFigure("localdb_newest50_of_1m_bare", readBare, "us");
    lirune::bench::printRatio("localdb_put_10k", putOurs, putBare);
    lirune::bench::printRatio("localdb_put_with_text_index", putBare, putBareNoIndex);
    lirune::bench::printRatio("localdb_put_ours_with_text_index", putOurs, putOursNoIndex);
    lirune::bench::printRatio("localdb_newest50_of_1m", readOurs, readBare);
    for (int i = 0; i < int(std::size(kSearchTerms)); ++i) {
        // Rebuilds the key the collector stored: the fourth term, latin1_rare, is found under
        // BM_Search50Ours/3.
        const std::string arg = "/" + std::to_string(i);
        const double ours = collector.median("BM_Search50Ours" + arg);
        const double bare = collector.median("BM_Search50Bare" + arg);
        const std::string name = std::string("local_search_first50_of_1m_") + kSearchTerms[i].name;
        lirune::bench::printFigure(name + "_ours", ours, "ms");
        lirune::bench::printFigure(name + "_bare_fts", bare, "ms");
        lirune::bench::printRatio(name, ours, bare);
    }
    const QString bigFile = g_bigDir->filePath(LocalDatabase::fileName());
    const qint64 fileBytes = QFileInfo(bigFile).size();
    const qint64 indexBytes = textIndexBytes(bigFile);
    lirune::bench::printFigure("localdb_1m_file", double(fileBytes) / (1 << 20), "MiB");
    if (indexBytes >= 0) {
        lirune::bench::printFigure("localdb_1m_text_index", double(indexBytes) / (1 << 20), "MiB");
        // Sets the whole file against the same file less the index's pages: a file of 500 MiB with
        // an index of 100 would compare 500 with 400.
        lirune::bench::printRatio("localdb_1m_file_growth_by_text_index", double(fileBytes),
                                  double(fileBytes - indexBytes));
    }
    // Cleared while the database still exists. The folder is a global and so is removed only after
    // the local database object has been destroyed.
    g_bigDb = nullptr;
    return 0;
}
