#pragma once

#include "core/json/json.h"
#include "core/json/timestamp.h"

#include <QStringList>
#include <optional>
#include <stdexcept>

namespace lirune {

// A strict read failed: wrong kind, unparsable time, or not an object.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict reader of one JSON object, following the house reading rules:
// - a key that is absent or null takes the default;
// - text must be a string, integer a JSON integer (no fraction or exponent,
//   within 64 bits), boolean exactly true/false; any other kind throws;
// - "id text" accepts any value and turns numbers into their text;
// - times are ISO-8601 strings.
// Errors throw JsonReadError naming the key.
class JsonReader {
public:
    // Throws unless value is an object.
    explicit JsonReader(const Json &value);

    bool has(const char *key) const;     // present and not null
    const Json *get(const char *key) const; // nullptr when absent or null

    QString text(const char *key, const QString &def = {}) const;
    std::optional<QString> textOrNull(const char *key) const;
    QString idText(const char *key, const QString &def = {}) const;
    std::optional<QString> idTextOrNull(const char *key) const;
    qint64 integer(const char *key, qint64 def = 0) const;
    std::optional<qint64> integerOrNull(const char *key) const;
    bool boolean(const char *key, bool def = false) const;
    std::optional<bool> booleanOrNull(const char *key) const;
    // Any JSON number (integer or fraction).
    double number(const char *key, double def = 0) const;
    std::optional<double> numberOrNull(const char *key) const;
    std::optional<Timestamp> time(const char *key) const;
    // Nested values: nullptr when absent or null; throws on another kind.
    const Json *object(const char *key) const;
    const Json *array(const char *key) const;
    // Array of strings; absent gives an empty list; a non-string element throws.
    QStringList textList(const char *key) const;

    const Json &json() const { return _obj; }

    [[noreturn]] static void fail(const char *key, const char *expected);

    // Single-value conversions with the same rules (for array elements).
    static QString asText(const Json &v, const char *what = "value");
    static QString asIdText(const Json &v);
    static qint64 asInteger(const Json &v, const char *what = "value");
    static Timestamp asTime(const Json &v, const char *what = "value");

private:
    const Json &_obj;
    mutable std::size_t _hint = 0; // where the next lookup starts
};

} // namespace lirune
