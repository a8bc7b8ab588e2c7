#pragma once

// The project's JSON types. Objects keep their key order (bodies are written
// in the order the server contract fixes, and the test backend logs raw order).
#include <nlohmann/json.hpp>

#include <QString>
#include <QByteArray>
#include <optional>

namespace lirune {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects parseJson accepts.
inline constexpr int kMaxJsonDepth = 256;

// Parses text; nullopt when it is not JSON or nests deeper than kMaxJsonDepth.
std::optional<Json> parseJson(const QByteArray &utf8);
std::optional<Json> parseJson(const QString &text);

// Compact UTF-8 text of a value.
QByteArray toJsonBytes(const Json &value);
QString toJsonText(const Json &value);

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// An optional value as JSON: the value, or null when absent.
template <typename T>
Json jsonOrNull(const std::optional<T> &v) {
    if (!v) return Json(nullptr);
    if constexpr (std::is_same_v<T, QString>) return Json(toStd(*v));
    else return Json(*v);
}

} // namespace lirune
