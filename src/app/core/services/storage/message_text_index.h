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

struct sqlite3;

namespace lirune {

class SqliteConnection;

namespace message_text_index {

// The index's table, as named in MATCH expressions.
extern const char *const kTable;

// Registers the tokenizer the index is made with. Every connection that
// reads or writes messages needs it before its first statement on them.
void registerTokenizer(sqlite3 *db);

// Creates the index, its state and its triggers when missing. A file that
// already holds messages gets an index to build (see buildStep).
void ensureSchema(SqliteConnection &c);

// Whether every stored message is in the index.
bool isReady(SqliteConnection &c);

// Indexes up to `rows` more messages of a file made before the index; true
// once every message is in it. Runs inside a write transaction.
bool buildStep(SqliteConnection &c, int rows);

// Removes every message and empties the index with them. Runs inside a
// write transaction.
void clearMessages(SqliteConnection &c);

// The MATCH expression for a typed term: quoted pieces of it (never read as
// query syntax). Empty when the term folds to nothing.
QByteArray matchExpression(const QString &term);

// Brings the index in step with the writes of messages in one write
// transaction: call beforeWrite and afterWrite around storing a message,
// beforeDelete before removing one, and finish once they are all done (the
// index takes the changes then, in key order). Messages a build has yet to
// reach are left to it.
class Writer {
public:
    explicit Writer(SqliteConnection &c);
    void beforeWrite(qint64 key);
    void afterWrite(qint64 key);
    void beforeDelete(qint64 key);
    void finish();

private:
    struct Stored {
        bool exists = false;
        QByteArray content; // null for a NULL or a missing row
    };
    // A message's text as the index holds it and as the table holds it now
    // (null: none).
    struct Change {
        QByteArray indexed;
        QByteArray stored;
    };
    bool indexed(qint64 key) const;
    Stored stored(qint64 key);
    void add(qint64 key, const QByteArray &content);
    void drop(qint64 key, const QByteArray &content);

    SqliteConnection &_c;
    bool _ready = true;
    qint64 _next = 0;
    qint64 _target = 0;
    std::map<qint64, Change> _changes;
};

} // namespace message_text_index
} // namespace lirune
