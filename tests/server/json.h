#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace lirune {
// The same alias as the application's core/json, so both can be in scope.
using Json = nlohmann::ordered_json;
} // namespace lirune

namespace lirune::testserver {

using lirune::Json;

inline std::string utf8(const QString &q) { return q.toStdString(); }
inline QString qstr(const std::string &v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
inline QByteArray bytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// Parses a request body. Refuses text that is not JSON and nesting deeper
// than maxDepth (nothing a client sends may exhaust the stack later).
std::optional<Json> parseBody(const QByteArray &body, int maxDepth = 32);

} // namespace lirune::testserver
