/*
 * Reads typed values from one JSON object. Each keyed read goes through get, which treats null as
 * absent, and then through a check of the kind that throws on a mismatch. The plain forms put a
 * default in place of an absent value, while the OrNull forms keep the absence visible. The
 * single-value conversions are static, so array elements can follow the same rules as members.
 */
#include "core/json/json_reader.h"

#include <cstring>
#include <limits>
#include <string>

namespace lirune {

// Only a reference is kept, so the JSON value must outlive the reader and the pointers it returns.
JsonReader::JsonReader(const Json &value) : _obj(value) {
    if (!value.is_object()) throw JsonReadError("expected a JSON object");
}

void JsonReader::fail(const char *key, const char *expected) {
    throw JsonReadError(std::string("key '") + key + "': expected " + expected);
}

// Objects keep their members in a vector (ordered_json), so a lookup is a
// scan. It starts after the member found last: readers ask for keys in about
// the order servers send them, which makes most lookups hit at once. Lengths
// are compared before bytes.
const Json *JsonReader::get(const char *key) const {
    const auto &object = _obj.get_ref<const Json::object_t &>(); // a vector of (name, value)
    const auto *members = object.data();
    const std::size_t count = object.size();
    const std::size_t length = std::strlen(key);
    // After the last member was found the hint equals count, and the scan starts again at 0. For
    // members id, name, age: finding id sets the hint to 1, so name hits at once and sets it to 2;
    // asking for id again looks at age first, then wraps round to id.
    std::size_t i = _hint < count ? _hint : 0;
    // Counting the members seen ends the scan after one full round, wherever it began. An empty
    // object never enters the loop, and a miss leaves the hint as it was, so an absent optional
    // key does not disturb the order.
    for (std::size_t seen = 0; seen < count; ++seen) {
        const auto &[name, value] = members[i];
        if (name.size() == length && std::memcmp(name.data(), key, length) == 0) {
            // The hint moves even for a null member, since its place was found. This write happens
            // in a const method, so threads must not share one reader without a lock.
            _hint = i + 1;
            return value.is_null() ? nullptr : &value;
        }
        if (++i == count) i = 0;
    }
    return nullptr;
}

bool JsonReader::has(const char *key) const { return get(key) != nullptr; }

QString JsonReader::asText(const Json &v, const char *what) {
    // fail never returns, so the code after each such check can rely on the kind.
    if (!v.is_string()) fail(what, "text");
    return fromStd(v.get_ref<const std::string &>());
}

QString JsonReader::asIdText(const Json &v) {
    switch (v.type()) {
    case Json::value_t::string: return fromStd(v.get_ref<const std::string &>());
    case Json::value_t::number_integer: return QString::number(v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return QString::number(v.get<std::uint64_t>());
    case Json::value_t::number_float: {
        // For example 1e3 gives "1000", while 1.5 fails the round trip through qint64 and falls to
        // the line below.
        const double d = v.get<double>();
        // A whole number written with a fraction or exponent reads as the integer.
        // (Range first: converting a double outside 64 bits is undefined.)
        if (d > -9.2e18 && d < 9.2e18 && d == double(qint64(d))) return QString::number(qint64(d));
        // Seventeen significant digits are enough to tell any two doubles apart, so different
        // numbers keep different texts; 0.1 reads as "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays, objects and a null passed in directly become their compact JSON text. Through idText
    // a null never gets here, as get has already made it absent.
    default: return toJsonText(v);
    }
}

qint64 JsonReader::asInteger(const Json &v, const char *what) {
    // is_number_integer is also true for unsigned values, so those are excluded here and
    // range-checked below.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // 9223372036854775807 still passes; one more does not fit qint64 and reaches fail instead
        // of wrapping to a negative number.
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) return qint64(u);
    }
    fail(what, "integer");
}

Timestamp JsonReader::asTime(const Json &v, const char *what) {
    if (!v.is_string()) fail(what, "ISO-8601 time");
    const auto t = Timestamp::parseIso8601(fromStd(v.get_ref<const std::string &>()));
    // A string that does not parse fails with the same message as a value of another kind.
    if (!t) fail(what, "ISO-8601 time");
    return *t;
}

QString JsonReader::text(const char *key, const QString &def) const {
    const Json *v = get(key);
    // The default covers absence only; a present value of the wrong kind still throws.
    return v ? asText(*v, key) : def;
}

std::optional<QString> JsonReader::textOrNull(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    return asText(*v, key);
}

QString JsonReader::idText(const char *key, const QString &def) const {
    const Json *v = get(key);
    return v ? asIdText(*v) : def;
}

std::optional<QString> JsonReader::idTextOrNull(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    return asIdText(*v);
}

qint64 JsonReader::integer(const char *key, qint64 def) const {
    const Json *v = get(key);
    return v ? asInteger(*v, key) : def;
}

std::optional<qint64> JsonReader::integerOrNull(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    return asInteger(*v, key);
}

bool JsonReader::boolean(const char *key, bool def) const {
    // The optional separates a stored false from an absent key, so false is not replaced by a
    // default of true.
    const auto v = booleanOrNull(key);
    return v ? *v : def;
}

std::optional<bool> JsonReader::booleanOrNull(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(key, "boolean");
    return v->get<bool>();
}

double JsonReader::number(const char *key, double def) const {
    const auto v = numberOrNull(key);
    return v ? *v : def;
}

std::optional<double> JsonReader::numberOrNull(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(key, "number");
    // Integers are converted too; beyond 2^53 a double cannot hold each one exactly, so large ids
    // belong in integer or idText.
    return v->get<double>();
}

std::optional<Timestamp> JsonReader::time(const char *key) const {
    const Json *v = get(key);
    if (!v) return std::nullopt;
    return asTime(*v, key);
}

const Json *JsonReader::object(const char *key) const {
    const Json *v = get(key);
    // An absent or null key passes the check as nullptr, so callers must test the result before
    // using it.
    if (v && !v->is_object()) fail(key, "object");
    return v;
}

const Json *JsonReader::array(const char *key) const {
    const Json *v = get(key);
    if (v && !v->is_array()) fail(key, "array");
    return v;
}

QStringList JsonReader::textList(const char *key) const {
    QStringList out;
    if (const Json *a = array(key)) {
        out.reserve(qsizetype(a->size()));
        // Elements go to asText without passing get, so a null inside the array throws, although a
        // null in place of the whole array gives an empty list.
        for (const Json &e : *a) out.append(asText(e, key));
    }
    return out;
}

} // namespace lirune
