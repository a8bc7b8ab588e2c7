#pragma once

// The full-text index of stored messages' content, so that a text search
// answers from an index instead of reading every message.
//
// The index holds, for each message, the case-folded text cut into pieces:
// at every character, the piece of up to three characters that starts there.
// A term of up to three characters is then a prefix query (every piece that
// starts with it), a longer one every three-character piece of it. Both name
// every message whose folded text contains the folded term, for every script
// (Chinese, emoji, Latin), and a few more; the search checks each with
// lirune_contains, which decides.
//
// The index names a message by a small number of its own, kept in the
// message's row (kRowIdColumn), not by the message's key: keys are hashes
// spread over 63 bits, while these numbers are handed out one after another,
// so the gaps the index stores between the messages of a piece take a byte or
// two instead of eight, and new messages join the index at its end.
//
// Writer keeps the index in step inside the transaction that writes the
// messages (no triggers: a trigger makes every row's statement flush the
// index's pending terms, which costs more than the row). A file made before
// the index, or with an index made another way, is indexed in batches
// (buildStep) while the application runs; until that is done, searches read
// the table as before (isReady). Engine-thread code only; failures throw
// DbError.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

struct sqlite3;

namespace lirune {

class SqliteConnection;

namespace message_text_index {

// The index's table, as named in MATCH expressions.
extern const char *const kTable;
// The messages table's column with the number the index names a message by
// (NULL while a build has yet to reach the message).
extern const char *const kRowIdColumn;

// Registers the tokenizer the index is made with. Every connection that
// reads or writes messages needs it before its first statement on them.
void registerTokenizer(sqlite3 *db);

// Creates the index, its state and the messages' column of index numbers when
// missing. A file that already holds messages gets an index to build (see
// buildStep).
void ensureSchema(SqliteConnection &c);

// Whether every stored message is in the index.
bool isReady(SqliteConnection &c);

// Indexes up to `rows` more messages of a file made before the index (after
// taking apart, a batch at a time, an index made another way); true once
// every message is in it. Runs inside a write transaction.
bool buildStep(SqliteConnection &c, int rows);

// Removes every message and empties the index with them. Runs inside a
// write transaction.
void clearMessages(SqliteConnection &c);

// The MATCH expression for a typed term: quoted pieces of it (never read as
// query syntax). Empty when the term folds to nothing.
QByteArray matchExpression(const QString &term);

// Brings the index in step with the writes of messages in one write
// transaction: a message stored anew takes newRowId's number and is handed
// over with inserted; one that overwrites a stored message goes between
// beforeWrite and afterWrite (beforeWrite tells the number to keep); call
// beforeDelete before removing one, and finish once they are all done (the
// index takes the changes then, in the order of its numbers). Messages a
// build has yet to reach are left to it.
class Writer {
public:
    explicit Writer(SqliteConnection &c);
    // The number to store in kRowIdColumn with a message that is not stored
    // yet; none for one left to a build (the column stays NULL).
    std::optional<qint64> newRowId(qint64 key);
    // The message was stored anew with that number.
    void inserted(qint64 key, std::optional<qint64> rowId);
    // The number the stored message keeps (or gets, if it had none); none
    // for one left to a build.
    std::optional<qint64> beforeWrite(qint64 key);
    void afterWrite(qint64 key);
    void beforeDelete(qint64 key);
    void finish();

private:
    struct Stored {
        QByteArray content; // null for a NULL or a missing row
        std::optional<qint64> rowId;
    };
    // A message's number in the index, its text as the index holds it and as
    // the table holds it now (null: none).
    struct Change {
        qint64 rowId = 0;
        QByteArray indexed;
        QByteArray stored;
    };
    bool indexed(qint64 key) const;
    Stored stored(qint64 key);
    void add(qint64 rowId, const QByteArray &content);
    void drop(qint64 rowId, const QByteArray &content);

    SqliteConnection &_c;
    bool _ready = true;
    qint64 _next = 0;
    qint64 _target = 0;
    qint64 _nextRowId = 0; // 0: not read yet
    std::map<qint64, Change> _changes; // by key
};

} // namespace message_text_index
} // namespace lirune
