#pragma once

// The full-text index of stored messages' content, so that a text search
// answers from an index instead of reading every message.
//
// The index holds, for each message, the case-folded text cut into two-character
// pieces (bigrams) at every position, and the last character alone. A term of
// two or more characters is then the phrase of its bigrams at consecutive
// positions; a term of one character is a prefix query (every piece starting
// with it). Both give exactly the messages whose folded text contains the
// folded term, for every script (Chinese, emoji, Latin), as lirune_contains
// decides it.
//
// Triggers on the message table keep the index in step inside the same
// transaction. A file made before the index existed is indexed in batches
// (buildStep) while the application runs; until that is done, searches read
// the table as before (isReady). Engine-thread code only; failures throw
// DbError.

#include <QByteArray>
#include <QString>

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

// Removes every message and empties the index with them (one step instead of
// a trigger per row). Runs inside a write transaction.
void clearMessages(SqliteConnection &c);

// The MATCH expression for a typed term: always one quoted phrase (never read
// as query syntax), a prefix query for a single character. Empty when the
// term folds to nothing.
QByteArray matchExpression(const QString &term);

} // namespace message_text_index
} // namespace lirune
