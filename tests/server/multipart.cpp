/*
 * Splits a multipart/form-data body into its parts. multipartBoundary takes the boundary from the
 * Content-Type header, and parseMultipart uses it to walk from delimiter to delimiter. An empty
 * boundary stands for a type that does not fit, and parseMultipart refuses it. A malformed body
 * gives no parts at all, not the ones read so far.
 */
#include "server/multipart.h"

namespace lirune::testserver {
namespace {

// Value of a parameter (name="value" or name=value) in a header value.
std::optional<QString> headerParam(const QByteArray &value, const QByteArray &param) {
    qsizetype i = 0;
    const qsizetype n = value.size();
    // Skip the leading token ("form-data").
    while (i < n && value[i] != ';') ++i;
    // At the top of each round i stands on a semicolon, and both value branches stop at the next
    // one or at the end.
    while (i < n) {
        ++i; // ';'
        while (i < n && (value[i] == ' ' || value[i] == '\t')) ++i;
        const qsizetype keyStart = i;
        while (i < n && value[i] != '=' && value[i] != ';') ++i;
        const QByteArray key = value.mid(keyStart, i - keyStart).trimmed();
        QByteArray v;
        if (i < n && value[i] == '=') {
            ++i;
            if (i < n && value[i] == '"') {
                ++i;
                while (i < n && value[i] != '"') {
                    // A backslash makes the next byte literal, so an escaped quote stays in the
                    // value and does not end it.
                    if (value[i] == '\\' && i + 1 < n) ++i;
                    v += value[i];
                    ++i;
                }
                if (i < n) ++i; // closing quote
                while (i < n && value[i] != ';') ++i;
            } else {
                const qsizetype vs = i;
                while (i < n && value[i] != ';') ++i;
                v = value.mid(vs, i - vs).trimmed();
            }
        }
        // The first match wins. A parameter without "=" is found too, with an empty value.
        if (key.compare(param, Qt::CaseInsensitive) == 0) return QString::fromUtf8(v);
    }
    return std::nullopt;
}

} // namespace

QByteArray multipartBoundary(const QByteArray &contentType) {
    const QByteArray type = contentType.split(';').value(0).trimmed();
    if (type.compare("multipart/form-data", Qt::CaseInsensitive) != 0) return {};
    const auto b = headerParam(contentType, "boundary");
    if (!b || b->isEmpty() || b->size() > 200) return {};
    return b->toUtf8();
}

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary) {
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delim = "--" + boundary;
    QList<MultipartPart> parts;
    // Text before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delim);
    if (pos < 0) return std::nullopt;
    for (;;) {
        pos += delim.size();
        if (body.mid(pos, 2) == "--") return parts; // closing delimiter
        // Rest of the delimiter line.
        const qsizetype lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0) return std::nullopt;
        const qsizetype headStart = lineEnd + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        // A part without headers has its blank line right here. This is tested apart because
        // headEnd may then have matched a blank line further on, inside the data.
        const bool noHeaders = body.mid(headStart, 2) == "\r\n";
        if (headEnd < 0 && !noHeaders) return std::nullopt;
        const qsizetype dataStart = noHeaders ? headStart + 2 : headEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and kept out of the data.
        const qsizetype next = body.indexOf("\r\n" + delim, dataStart);
        if (next < 0) return std::nullopt;
        MultipartPart part;
        if (!noHeaders) {
            for (const QByteArray &raw : body.mid(headStart, headEnd - headStart).split('\n')) {
                const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
                const qsizetype colon = line.indexOf(':');
                // A single header line without a name and colon refuses the whole body.
                if (colon <= 0) return std::nullopt;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                    if (auto n = headerParam(value, "name")) part.name = *n;
                    if (auto f = headerParam(value, "filename")) {
                        part.filename = *f;
                        // Lets a caller tell an empty filename from a missing one.
                        part.hasFilename = true;
                    }
                } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                    part.contentType = value;
                }
            }
        }
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Steps over the line break to the delimiter's dashes, where the loop expects pos. With
        // boundary "X" and next at 40, pos becomes 42, and the next round adds 3 to reach 45, just
        // behind "--X".
        pos = next + 2;
    }
}

} // namespace lirune::testserver
