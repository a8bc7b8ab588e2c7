/*
 * Turns a location into a path with a decoded query and back again. Location::parse cuts off the
 * fragment, then the query, and normalises the path; buildLocation joins a path with encoded keys
 * and values. The two component functions undo each other, so values holding "&", "=" or "#"
 * survive the round trip.
 */
#include "core/router/location.h"

#include <QByteArray>
#include <QUrl>

namespace lirune::router {

QString encodeQueryComponent(const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    // Works on UTF-8 bytes, so "é" (C3 A9) becomes "%C3%A9"; unsigned keeps both hex indexes
    // within 0 to 15.
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '*') {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

QString decodeQueryComponent(const QString &value) {
    QByteArray raw = value.toUtf8();
    // This must come before percent decoding: afterwards a real plus, sent as "%2B", would also
    // become a blank.
    raw.replace('+', ' ');
    return QUrl::fromPercentEncoding(raw);
}

QString buildLocation(const QString &path, const QueryList &query) {
    if (query.empty()) return path;
    QString out = path + QLatin1Char('?');
    bool first = true;
    for (const auto &[k, v] : query) {
        if (!first) out += QLatin1Char('&');
        first = false;
        out += encodeQueryComponent(k) + QLatin1Char('=') + encodeQueryComponent(v);
    }
    return out;
}

Location Location::parse(const QString &location) {
    Location loc;
    loc.full = location;
    QString rest = location;
    // Cut before the query is sought, so a "?" behind "#" starts no query.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);
    QString queryText;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        queryText = rest.mid(q + 1);
        rest.truncate(q);
    }
    if (!rest.startsWith(QLatin1Char('/'))) rest.prepend(QLatin1Char('/'));
    while (rest.size() > 1 && rest.endsWith(QLatin1Char('/'))) rest.chop(1);
    loc.path = rest;
    if (!queryText.isEmpty()) {
        // Split before decoding, so an encoded "&" stays inside its value; "a=1&&b" gives a with
        // "1" and b with an empty value.
        for (const QString &pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = decodeQueryComponent(eq < 0 ? pair : pair.left(eq));
            const QString value = eq < 0 ? QString() : decodeQueryComponent(pair.mid(eq + 1));
            loc.query.emplace_back(key, value);
        }
    }
    return loc;
}

std::optional<QString> Location::queryValue(const QString &key) const {
    std::optional<QString> found;
    for (const auto &[k, v] : query) {
        if (k == key) found = v;
    }
    return found;
}

} // namespace lirune::router
