#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace lirune {

// Marks a record made by storage: no construction-time defaults (such as
// "now"); every property is then set from what is stored.
struct StoredRecordTag {};

enum class QueryOp {
    Equal,              // the property equals the value (texts: exactly, case-sensitive)
    Less,               // the property is strictly less than the value
    ContainsIgnoreCase, // the text property contains the value, letter case folded
};

// One filter condition on a collection of T, made by the record's query
// filter functions (ChatModelQueryFilter::idEqualTo and so on).
template <typename T>
struct QueryCondition {
    int property = 0; // the property's number in the record's schema
    QueryOp op = QueryOp::Equal;
    std::variant<qint64, QString> value;
};

// One sort key, made by the record's sort functions.
template <typename T>
struct QuerySort {
    int property = 0;
    bool descending = false;
};

// A query on one collection: all records, narrowed by every condition (all of
// them must hold), ordered by the sort keys, cut to the limit. Plain data:
// the collection runs it (find or delete).
template <typename T>
class Query {
public:
    Query &filter(QueryCondition<T> c) {
        _conditions.append(std::move(c));
        return *this;
    }
    Query &sortBy(QuerySort<T> s) {
        _sorts.append(s);
        return *this;
    }
    Query &limit(int n) {
        _limit = n;
        return *this;
    }

    const QList<QueryCondition<T>> &conditions() const { return _conditions; }
    const QList<QuerySort<T>> &sorts() const { return _sorts; }
    std::optional<int> maxCount() const { return _limit; }

private:
    QList<QueryCondition<T>> _conditions;
    QList<QuerySort<T>> _sorts;
    std::optional<int> _limit;
};

} // namespace lirune
