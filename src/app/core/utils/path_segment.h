#pragma once

#include <QString>
#include <optional>

namespace lirune {

// Percent-encodes an id as exactly one URL path segment. Ids from the server,
// pushes, links or QR codes go into request paths only through this helper.
// Empty, "." and ".." are refused (nullopt): they would address another path.
std::optional<QString> encodePathSegment(const QString &id);

} // namespace lirune
