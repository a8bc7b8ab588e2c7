#include "core/utils/path_segment.h"

#include <QUrl>

namespace lirune {

std::optional<QString> encodePathSegment(const QString &id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return std::nullopt;
    // Unreserved characters stay; everything else, "/" "?" "#" "%" included, is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace lirune
