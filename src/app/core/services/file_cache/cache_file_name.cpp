#include "core/services/file_cache/cache_file_name.h"

#include "core/utils/hash.h"

namespace lirune {

QString urlWithoutQuery(const QString &url) {
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}

QString cacheFileExtension(const QString &base) {
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString fallback = QStringLiteral("bin");
    if (dot < 0) return fallback;
    const QString ext = base.mid(dot + 1).toLower();
    if (ext.isEmpty() || ext.size() > 5) return fallback;
    for (QChar c : ext) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return fallback;
    }
    return ext;
}

QString cacheFileNameForUrl(const QString &url) {
    const QString base = urlWithoutQuery(url);
    return sha1Hex(base) + QLatin1Char('.') + cacheFileExtension(base);
}

} // namespace lirune
