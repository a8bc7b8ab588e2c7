#include "core/services/storage/collection_store.h"

#include "core/services/storage/message_text_index.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/models/user_model.h"
#include "core/services/storage/record_schema.h"

#include <QSet>

namespace lirune {
namespace {

QByteArray quoted(const char *name) { return '"' + QByteArray(name) + '"'; }

bool isTextKind(PropertyKind k) { return k == PropertyKind::Text || k == PropertyKind::OptionalText; }

template <typename T>
QByteArray table() {
    return quoted(recordSchema<T>().collection);
}

template <typename T>
QByteArray columnList() {
    QByteArray out;
    for (const auto &p : recordSchema<T>().properties) {
        if (!out.isEmpty()) out += ',';
        out += quoted(p.name);
    }
    return out;
}

template <typename T>
const PropertySpec<T> &propertyAt(int number) {
    const auto &props = recordSchema<T>().properties;
    if (number < 0 || number >= int(props.size()))
        throw DbError(QStringLiteral("Unknown property with id %1").arg(number));
    return props[size_t(number)];
}

// " WHERE ..." for the conditions, parameters numbered from 1.
template <typename T>
QByteArray whereClause(const Query<T> &q) {
    QByteArray out;
    for (const auto &c : q.conditions()) {
        out += out.isEmpty() ? " WHERE " : " AND ";
        const QByteArray col = quoted(propertyAt<T>(c.property).name);
        switch (c.op) {
        case QueryOp::Equal: out += col + " = ?"; break;
        case QueryOp::Less: out += col + " < ?"; break;
        case QueryOp::ContainsIgnoreCase: out += "lirune_contains(" + col + ", ?)"; break;
        }
    }
    return out;
}

template <typename T>
QByteArray orderClause(const Query<T> &q) {
    QByteArray out;
    bool lastDesc = false;
    for (const auto &s : q.sorts()) {
        out += out.isEmpty() ? " ORDER BY " : ", ";
        out += quoted(propertyAt<T>(s.property).name) + (s.descending ? " DESC" : " ASC");
        lastDesc = s.descending;
    }
    // Ties keep a fixed order: by key, in the direction of the last sort key
    // (an index on the sort property then serves the whole order).
    if (!out.isEmpty()) out += lastDesc ? ", \"key\" DESC" : ", \"key\" ASC";
    return out;
}

template <typename T>
int bindConditions(SqliteStatement &st, const Query<T> &q) {
    int i = 1;
    for (const auto &c : q.conditions()) {
        if (const auto *n = std::get_if<qint64>(&c.value)) st.bindInt(i, *n);
        else st.bindText(i, std::get<QString>(c.value));
        ++i;
    }
    return i;
}

// The statement that stores a record, overwriting one stored under its key;
// for messages also the number the full-text index names the message by, as
// the last parameter (a message stored with one keeps it).
// With onlyNew, a record already stored is left as it is.
template <typename T>
QByteArray putSql(bool onlyNew) {
    const auto &props = recordSchema<T>().properties;
    constexpr bool indexed = std::is_same_v<T, MessageModel>;
    const QByteArray rowId = indexed ? quoted(message_text_index::kRowIdColumn) : QByteArray();
    QByteArray s = "INSERT INTO " + table<T>() + "(\"key\"," + columnList<T>() + (indexed ? "," + rowId : "") +
                   ") VALUES(?";
    for (size_t i = 0; i < props.size(); ++i) s += ",?";
    if (indexed) s += ",?";
    s += ") ON CONFLICT(\"key\") DO ";
    if (onlyNew) return s + "NOTHING";
    s += "UPDATE SET ";
    for (size_t i = 0; i < props.size(); ++i) {
        if (i) s += ',';
        s += quoted(props[i].name) + "=excluded." + quoted(props[i].name);
    }
    if (indexed) s += "," + rowId + "=coalesce(" + rowId + ",excluded." + rowId + ')';
    return s;
}

template <typename T>
const QByteArray &putSql() {
    static const QByteArray sql = putSql<T>(false);
    return sql;
}

} // namespace

template <typename T>
void CollectionStore<T>::ensureSchema(SqliteConnection &c) {
    const auto &schema = recordSchema<T>();
    QByteArray create = "CREATE TABLE IF NOT EXISTS " + table<T>() + "(\"key\" INTEGER PRIMARY KEY NOT NULL";
    for (const auto &p : schema.properties) create += ',' + quoted(p.name) + (isTextKind(p.kind) ? " TEXT" : " INTEGER");
    create += ')';
    c.exec(create);

    QSet<QByteArray> existing;
    {
        auto st = c.prepare("PRAGMA table_info(" + table<T>() + ")");
        while (st.step()) existing.insert(st.text(1).toUtf8());
    }
    for (const auto &p : schema.properties) {
        if (existing.contains(QByteArray(p.name))) continue;
        c.exec("ALTER TABLE " + table<T>() + " ADD COLUMN " + quoted(p.name) + (isTextKind(p.kind) ? " TEXT" : " INTEGER"));
    }
    for (const auto &idx : schema.indexes) {
        QByteArray cols;
        for (const char *p : idx.properties) {
            if (!cols.isEmpty()) cols += ',';
            cols += quoted(p);
        }
        const QByteArray name = quoted((QByteArray(schema.collection) + '_' + idx.name).constData());
        c.exec(QByteArray("CREATE ") + (idx.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + name + " ON " + table<T>() +
               '(' + cols + ')');
    }
}

// The SELECT of a query shape (its conditions, sort keys and whether it has a
// limit), built once per engine thread.
template <typename T>
const QByteArray &selectSql(const Query<T> &q) {
    QByteArray shape;
    shape.reserve(4 * (q.conditions().size() + q.sorts().size()) + 2);
    for (const auto &c : q.conditions()) shape += char('a' + int(c.op)) + QByteArray::number(c.property) + ',';
    shape += '|';
    for (const auto &s : q.sorts()) shape += (s.descending ? 'd' : 'a') + QByteArray::number(s.property) + ',';
    if (q.maxCount()) shape += 'L';
    thread_local QHash<QByteArray, QByteArray> cache;
    auto it = cache.constFind(shape);
    if (it != cache.constEnd()) return *it;
    QByteArray sql = "SELECT " + columnList<T>() + " FROM " + table<T>() + whereClause(q) + orderClause(q);
    if (q.maxCount()) sql += " LIMIT ?";
    return *cache.insert(shape, sql);
}

namespace {

// How many of the newest messages a text search reads before it asks the
// full-text index: a common term finds its hits among them at once, a rare
// one leaves few enough index hits to sort.
constexpr int kNewestScanned = 5000;

template <typename T>
QList<T> readAll(SqliteStatement &st, const Query<T> &q) {
    QList<T> out;
    if (q.maxCount()) out.reserve(*q.maxCount());
    while (st.step()) out.append(RecordAdapter<T>::read(st, 0));
    return out;
}

// The newest messages whose content contains a term, answered with the
// full-text index: the same rows in the same order as the plain query.
// None when the index cannot serve the query (not built yet, or another
// shape than one content condition sorted newest first with a limit).
std::optional<QList<MessageModel>> findByText(SqliteConnection &c, const Query<MessageModel> &q) {
    static const int content = recordSchema<MessageModel>().propertyNumber("content");
    static const int createdAt = recordSchema<MessageModel>().propertyNumber("createdAt");
    if (!q.maxCount() || q.sorts().size() != 1 || q.sorts()[0].property != createdAt || !q.sorts()[0].descending)
        return std::nullopt;
    const QString *term = nullptr;
    for (const auto &cond : q.conditions()) {
        if (cond.op != QueryOp::ContainsIgnoreCase) continue;
        if (term || cond.property != content) return std::nullopt;
        term = std::get_if<QString>(&cond.value);
    }
    if (!term) return std::nullopt;
    const QByteArray match = message_text_index::matchExpression(*term);
    if (match.isEmpty() || !message_text_index::isReady(c)) return std::nullopt;

    const QByteArray table = quoted(recordSchema<MessageModel>().collection);
    // Below the time of the newest rows no hit can be newer than one found among them.
    qint64 boundary = 0;
    {
        auto st = c.prepare("SELECT \"createdAt\" FROM " + table + " ORDER BY \"createdAt\" DESC LIMIT 1 OFFSET ?");
        st.bindInt(1, kNewestScanned - 1);
        if (!st.step()) return std::nullopt; // a small table: reading it is as quick
        boundary = st.int64(0);
    }
    {
        auto st = c.prepare("SELECT " + columnList<MessageModel>() + " FROM " + table + whereClause(q) +
                            " AND \"createdAt\" >= ?" + orderClause(q) + " LIMIT ?");
        const int next = bindConditions(st, q);
        st.bindInt(next, boundary);
        st.bindInt(next + 1, *q.maxCount());
        QList<MessageModel> newest = readAll(st, q);
        if (newest.size() >= *q.maxCount()) return newest;
    }
    auto st = c.prepare("SELECT " + columnList<MessageModel>() + " FROM " + table + whereClause(q) +
                        " AND " + quoted(message_text_index::kRowIdColumn) + " IN (SELECT rowid FROM " +
                        quoted(message_text_index::kTable) + " WHERE " +
                        quoted(message_text_index::kTable) +
                        " MATCH ?) ORDER BY +\"createdAt\" DESC, +\"key\" DESC LIMIT ?");
    const int next = bindConditions(st, q);
    st.bindUtf8(next, match);
    st.bindInt(next + 1, *q.maxCount());
    return readAll(st, q);
}

} // namespace

template <typename T>
QList<T> CollectionStore<T>::findAll(SqliteConnection &c, const Query<T> &q) {
    if constexpr (std::is_same_v<T, MessageModel>) {
        if (auto found = findByText(c, q)) return std::move(*found);
    }
    auto st = c.prepare(selectSql(q));
    const int next = bindConditions(st, q);
    if (q.maxCount()) st.bindInt(next, *q.maxCount());
    return readAll(st, q);
}

template <typename T>
qint64 CollectionStore<T>::count(SqliteConnection &c, const Query<T> &q) {
    auto st = c.prepare("SELECT count(*) FROM " + table<T>() + whereClause(q));
    bindConditions(st, q);
    const qint64 n = st.step() ? st.int64(0) : 0;
    return q.maxCount() ? std::min<qint64>(n, std::max(0, *q.maxCount())) : n;
}

template <typename T>
void CollectionStore<T>::put(SqliteConnection &c, const T &record) {
    putAll(c, QList<T>{record});
}

namespace {

// The full-text index's writer for messages; nothing for other records.
template <typename T>
struct TextIndexWriter {
    explicit TextIndexWriter(SqliteConnection &) {}
    void beforeDelete(qint64) {}
    void finish() {}
};
template <>
struct TextIndexWriter<MessageModel> : message_text_index::Writer {
    using Writer::Writer;
};

} // namespace

namespace {

// Messages keep the full-text index in step. A new message is stored with
// the next number of the index in one statement, without reading first; only
// one that overwrites a stored message is read before, so that the index can
// drop its old text.
void putMessages(SqliteConnection &c, const QList<MessageModel> &records) {
    static const QByteArray insertSql = putSql<MessageModel>(true);
    static const int rowIdParameter = int(recordSchema<MessageModel>().properties.size()) + 2;
    auto insert = c.prepare(insertSql);
    auto overwrite = c.prepare(putSql<MessageModel>());
    auto bindRowId = [](SqliteStatement &st, std::optional<qint64> rowId) {
        if (rowId) st.bindInt(rowIdParameter, *rowId);
        else st.bindNull(rowIdParameter);
    };
    message_text_index::Writer index(c);
    for (const MessageModel &m : records) {
        const qint64 key = m.recordId();
        const std::optional<qint64> rowId = index.newRowId(key);
        RecordAdapter<MessageModel>::write(m, insert, 1);
        bindRowId(insert, rowId);
        insert.run();
        sqlite3_reset(insert.handle());
        if (c.changes() == 1) {
            index.inserted(key, rowId);
            continue;
        }
        const std::optional<qint64> kept = index.beforeWrite(key);
        RecordAdapter<MessageModel>::write(m, overwrite, 1);
        bindRowId(overwrite, kept);
        overwrite.run();
        sqlite3_reset(overwrite.handle());
        index.afterWrite(key);
    }
    index.finish();
}

} // namespace

template <typename T>
void CollectionStore<T>::putAll(SqliteConnection &c, const QList<T> &records) {
    if constexpr (std::is_same_v<T, MessageModel>) {
        putMessages(c, records);
    } else {
        auto st = c.prepare(putSql<T>());
        for (const T &r : records) {
            RecordAdapter<T>::write(r, st, 1);
            st.run();
            sqlite3_reset(st.handle());
        }
    }
}

template <typename T>
int CollectionStore<T>::deleteByKeys(SqliteConnection &c, const QList<qint64> &keys) {
    auto st = c.prepare("DELETE FROM " + table<T>() + " WHERE \"key\" = ?");
    TextIndexWriter<T> index(c);
    int removed = 0;
    for (qint64 k : keys) {
        index.beforeDelete(k);
        st.bindInt(1, k);
        st.run();
        removed += c.changes();
        sqlite3_reset(st.handle());
    }
    index.finish();
    return removed;
}

template <typename T>
int CollectionStore<T>::deleteWhere(SqliteConnection &c, const Query<T> &q) {
    if constexpr (std::is_same_v<T, MessageModel>) {
        // The rows' keys first, so that the index drops each before it goes.
        QList<qint64> keys;
        {
            auto st = c.prepare("SELECT \"key\" FROM " + table<T>() + whereClause(q) + orderClause(q) +
                                (q.maxCount() ? " LIMIT ?" : ""));
            const int next = bindConditions(st, q);
            if (q.maxCount()) st.bindInt(next, *q.maxCount());
            while (st.step()) keys << st.int64(0);
        }
        return deleteByKeys(c, keys);
    }
    QByteArray sql;
    if (q.maxCount()) {
        sql = "DELETE FROM " + table<T>() + " WHERE \"key\" IN (SELECT \"key\" FROM " + table<T>() + whereClause(q) +
              orderClause(q) + " LIMIT ?)";
    } else {
        sql = "DELETE FROM " + table<T>() + whereClause(q);
    }
    auto st = c.prepare(sql);
    const int next = bindConditions(st, q);
    if (q.maxCount()) st.bindInt(next, *q.maxCount());
    st.run();
    return c.changes();
}

template <typename T>
void CollectionStore<T>::clear(SqliteConnection &c) {
    if constexpr (std::is_same_v<T, MessageModel>) {
        message_text_index::clearMessages(c);
        return;
    }
    auto st = c.prepare("DELETE FROM " + table<T>());
    st.run();
}

template class CollectionStore<ChatModel>;
template class CollectionStore<MessageModel>;
template class CollectionStore<UserModel>;

} // namespace lirune
