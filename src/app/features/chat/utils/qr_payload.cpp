#include "features/chat/utils/qr_payload.h"

#include <QUrl>
#include <QUrlQuery>

namespace lirune {

QrPayload QrPayload::parse(const QString &raw) {
    if (raw.startsWith(QLatin1String("mirvex://login"))) {
        const QUrl url(raw, QUrl::StrictMode);
        if (!url.isValid()) return {Kind::login, {}};
        return {Kind::login, QUrlQuery(url).queryItemValue(QStringLiteral("sid"), QUrl::FullyDecoded)};
    }
    static const QLatin1String userPrefix("mirvex://user/");
    if (raw.startsWith(userPrefix)) {
        const QUrl url(raw, QUrl::StrictMode);
        if (url.isValid()) {
            const QString path = url.path(QUrl::FullyEncoded);
            const QStringList segments = path.split(QLatin1Char('/'), Qt::KeepEmptyParts).mid(1);
            if (!segments.isEmpty())
                return {Kind::user, QUrl::fromPercentEncoding(segments.last().toUtf8())};
        }
        return {Kind::user, raw.mid(userPrefix.size()).section(QLatin1Char('?'), 0, 0)};
    }
    return {};
}

} // namespace lirune
