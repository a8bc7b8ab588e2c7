#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace lirune::testserver {

using Json = nlohmann::ordered_json;

inline std::string s(const QString &q) { return q.toStdString(); }
inline QString q(const std::string &v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
inline QByteArray bytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// Parses a request body. Refuses text that is not JSON and nesting deeper
// than maxDepth (nothing a client sends may exhaust the stack later).
std::optional<Json> parseBody(const QByteArray &body, int maxDepth = 32);

} // namespace lirune::testserver
