#pragma once

// How a record type is laid out in storage: its properties in schema order
// (alphabetical, numbered from 0), their kinds, the indexes of its collection,
// and the adapter that writes and reads records through SQLite statements.
// Engine-thread code only.

#include "core/json/timestamp.h"
#include "core/services/storage/db_result.h"
#include "core/services/storage/sqlite_connection.h"

#include <limits>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace lirune {

enum class PropertyKind { Text, OptionalText, Time, OptionalTime, Integer, OptionalInteger, Flag, Enumeration };

// Storage marks a null optional integer or time with this value, so an
// optional integer holding it reads back as null. A missing integer reads it.
inline constexpr qint64 kNullMark = std::numeric_limits<qint64>::min();

// One property's value read by number: null, text, integer (also enum
// indexes), flag or time.
using PropertyValue = std::variant<std::monostate, QString, qint64, bool, Timestamp>;

// Number of values of each enumeration kept in records.
template <typename E>
inline constexpr int kEnumValueCount = 0;

template <typename T>
struct PropertySpec {
    const char *name;
    PropertyKind kind;
    int enumCount;
    void (*write)(const T &, SqliteStatement &, int param);
    void (*read)(T &, const SqliteStatement &, int column); // a NULL column is a missing value
    PropertyValue (*value)(const T &);
};

struct IndexSpec {
    const char *name;
    std::vector<const char *> properties;
    bool unique;
};

template <typename T>
struct RecordSchema {
    const char *collection;
    std::vector<PropertySpec<T>> properties; // schema order
    std::vector<IndexSpec> indexes;

    int propertyNumber(const char *name) const {
        for (size_t i = 0; i < properties.size(); ++i)
            if (qstrcmp(properties[i].name, name) == 0) return int(i);
        return -1;
    }
};

// Each record type defines its schema (in its own .cpp).
template <typename T>
const RecordSchema<T> &recordSchema();

namespace schema_detail {

template <typename M>
struct MemberOf;
template <typename C, typename V>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

template <typename V>
constexpr PropertyKind kindOf() {
    if constexpr (std::is_same_v<V, QString>) return PropertyKind::Text;
    else if constexpr (std::is_same_v<V, std::optional<QString>>) return PropertyKind::OptionalText;
    else if constexpr (std::is_same_v<V, Timestamp>) return PropertyKind::Time;
    else if constexpr (std::is_same_v<V, std::optional<Timestamp>>) return PropertyKind::OptionalTime;
    else if constexpr (std::is_same_v<V, qint64>) return PropertyKind::Integer;
    else if constexpr (std::is_same_v<V, std::optional<qint64>>) return PropertyKind::OptionalInteger;
    else if constexpr (std::is_same_v<V, bool>) return PropertyKind::Flag;
    else {
        static_assert(std::is_enum_v<V>, "unsupported property type");
        return PropertyKind::Enumeration;
    }
}

template <auto M>
void write(const typename MemberOf<decltype(M)>::Class &r, SqliteStatement &st, int i) {
    using V = typename MemberOf<decltype(M)>::Value;
    const V &v = r.*M;
    if constexpr (std::is_same_v<V, QString>) {
        st.bindText(i, v);
    } else if constexpr (std::is_same_v<V, std::optional<QString>>) {
        if (v) st.bindText(i, *v);
        else st.bindNull(i);
    } else if constexpr (std::is_same_v<V, Timestamp>) {
        st.bindInt(i, v.micros());
    } else if constexpr (std::is_same_v<V, std::optional<Timestamp>>) {
        if (v && v->micros() != kNullMark) st.bindInt(i, v->micros());
        else st.bindNull(i);
    } else if constexpr (std::is_same_v<V, qint64>) {
        st.bindInt(i, v);
    } else if constexpr (std::is_same_v<V, std::optional<qint64>>) {
        if (v && *v != kNullMark) st.bindInt(i, *v);
        else st.bindNull(i);
    } else if constexpr (std::is_same_v<V, bool>) {
        st.bindInt(i, v ? 1 : 0);
    } else {
        st.bindInt(i, qint64(v));
    }
}

template <auto M>
void read(typename MemberOf<decltype(M)>::Class &r, const SqliteStatement &st, int c) {
    using V = typename MemberOf<decltype(M)>::Value;
    V &v = r.*M;
    if constexpr (std::is_same_v<V, QString>) {
        v = st.text(c);
    } else if constexpr (std::is_same_v<V, std::optional<QString>>) {
        v = st.optionalText(c);
    } else {
        const std::optional<qint64> n = st.optionalInt64(c);
        if constexpr (std::is_same_v<V, Timestamp>) {
            v = Timestamp::fromMicros(n.value_or(0));
        } else if constexpr (std::is_same_v<V, std::optional<Timestamp>>) {
            const qint64 us = n.value_or(kNullMark);
            if (us == kNullMark) v.reset();
            else v = Timestamp::fromMicros(us);
        } else if constexpr (std::is_same_v<V, qint64>) {
            v = n.value_or(kNullMark);
        } else if constexpr (std::is_same_v<V, std::optional<qint64>>) {
            if (n.value_or(kNullMark) == kNullMark) v.reset();
            else v = *n;
        } else if constexpr (std::is_same_v<V, bool>) {
            v = n.value_or(0) != 0;
        } else {
            // An index that is no value of the enumeration reads as its first value.
            const qint64 e = n.value_or(0);
            v = (e >= 0 && e < kEnumValueCount<V>) ? V(e) : V(0);
        }
    }
}

template <auto M>
PropertyValue value(const typename MemberOf<decltype(M)>::Class &r) {
    using V = typename MemberOf<decltype(M)>::Value;
    const V &v = r.*M;
    if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, Timestamp> || std::is_same_v<V, qint64> ||
                  std::is_same_v<V, bool>) {
        return PropertyValue(v);
    } else if constexpr (std::is_same_v<V, std::optional<QString>> || std::is_same_v<V, std::optional<Timestamp>>) {
        return v ? PropertyValue(*v) : PropertyValue();
    } else if constexpr (std::is_same_v<V, std::optional<qint64>>) {
        return (v && *v != kNullMark) ? PropertyValue(*v) : PropertyValue();
    } else {
        return PropertyValue(qint64(v));
    }
}

} // namespace schema_detail

// A property of a record, from its member: property<&ChatModel::name>("name").
template <auto M>
PropertySpec<typename schema_detail::MemberOf<decltype(M)>::Class> property(const char *name) {
    using V = typename schema_detail::MemberOf<decltype(M)>::Value;
    int count = 0;
    if constexpr (std::is_enum_v<V>) {
        static_assert(kEnumValueCount<V> > 0, "declare kEnumValueCount for the enumeration");
        count = kEnumValueCount<V>;
    }
    return {name, schema_detail::kindOf<V>(), count, &schema_detail::write<M>, &schema_detail::read<M>,
            &schema_detail::value<M>};
}

// The adapter of a record type: writes every property under its number,
// reads a whole record (missing values by the rules of their kind), reads one
// property by number, and gives the key.
template <typename T>
class RecordAdapter {
public:
    // Binds the key to parameter `first` and property n to parameter first + 1 + n.
    static void write(const T &r, SqliteStatement &st, int first = 1) {
        const auto &props = recordSchema<T>().properties;
        st.bindInt(first, r.recordId());
        for (size_t n = 0; n < props.size(); ++n) props[n].write(r, st, first + 1 + int(n));
    }
    // Reads a record from columns: property n at column first + n. The key is
    // not read back; it follows from `id`.
    static T read(const SqliteStatement &st, int first = 1) {
        T r{StoredRecordTag{}};
        const auto &props = recordSchema<T>().properties;
        for (size_t n = 0; n < props.size(); ++n) props[n].read(r, st, first + int(n));
        return r;
    }
    static PropertyValue readProperty(const T &r, int number) {
        const auto &props = recordSchema<T>().properties;
        if (number < 0 || number >= int(props.size()))
            throw DbError(QStringLiteral("Unknown property with id %1").arg(number));
        return props[size_t(number)].value(r);
    }
    static qint64 key(const T &r) { return r.recordId(); }
};

} // namespace lirune

namespace lirune {
struct ChatModel;
struct MessageModel;
struct UserModel;
template <>
const RecordSchema<ChatModel> &recordSchema<ChatModel>();
template <>
const RecordSchema<MessageModel> &recordSchema<MessageModel>();
template <>
const RecordSchema<UserModel> &recordSchema<UserModel>();
} // namespace lirune
