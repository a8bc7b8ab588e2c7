#pragma once

#include <QByteArray>
#include <QString>

namespace lirune::testserver {

// Extension of a client's file name that is safe to store: 1-5 of [a-z0-9]
// taken from the base name, lower-cased; "bin" otherwise.
QString safeExtension(const QString &clientFileName);
QByteArray mimeForExtension(const QString &ext);

} // namespace lirune::testserver
