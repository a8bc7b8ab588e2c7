#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"
#include "server/media_types.h"

#include <QDir>
#include <QFile>

namespace lirune::testserver {
namespace {

struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;
};

// One "bytes=" range against a size: nullopt = serve everything (absent,
// several ranges, or not understood); first > last = not satisfiable.
std::optional<ByteRange> parseRange(const QByteArray &header, qint64 size, bool *unsatisfiable) {
    *unsatisfiable = false;
    if (!header.startsWith("bytes=")) return std::nullopt;
    const QByteArray spec = header.mid(6).trimmed();
    if (spec.contains(',')) return std::nullopt;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) return std::nullopt;
    const QByteArray a = spec.left(dash).trimmed(), b = spec.mid(dash + 1).trimmed();
    bool okA = false, okB = false;
    const qint64 first = a.toLongLong(&okA), last = b.toLongLong(&okB);
    if (a.isEmpty()) { // suffix: the last N bytes
        if (!okB || last <= 0) {
            *unsatisfiable = okB;
            return okB ? std::optional<ByteRange>(ByteRange{1, 0}) : std::nullopt;
        }
        return ByteRange{std::max<qint64>(0, size - last), size - 1};
    }
    if (!okA || first < 0 || (!b.isEmpty() && (!okB || last < first))) return std::nullopt;
    if (first >= size) {
        *unsatisfiable = true;
        return ByteRange{1, 0};
    }
    return ByteRange{first, b.isEmpty() ? size - 1 : std::min(last, size - 1)};
}

HttpResponse serve(RequestContext &ctx) {
    static const QRegularExpression valid(QStringLiteral("^[0-9a-f]{32}\\.[a-z0-9]{1,5}$"));
    const QString name = ctx.param(QStringLiteral("*"));
    if (!valid.match(name).hasMatch()) throw ApiError(404, QStringLiteral("文件不存在"));
    QFile f(QDir(ctx.be.uploadDir).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) throw ApiError(404, QStringLiteral("文件不存在"));
    const qint64 size = f.size();
    const QByteArray type = mimeForExtension(name.section(QLatin1Char('.'), -1));

    HttpResponse r;
    addHeader(r.headers, "Content-Type", type);
    addHeader(r.headers, "Accept-Ranges", "bytes");
    bool unsatisfiable = false;
    const auto range = parseRange(ctx.req.header("Range"), size, &unsatisfiable);
    if (unsatisfiable) {
        r.status = 416;
        addHeader(r.headers, "Content-Range", "bytes */" + QByteArray::number(size));
        return r;
    }
    if (range) {
        r.status = 206;
        addHeader(r.headers, "Content-Range", "bytes " + QByteArray::number(range->first) + '-' + QByteArray::number(range->last)
                                               + '/' + QByteArray::number(size));
        f.seek(range->first);
        r.body = f.read(range->last - range->first + 1);
    } else {
        r.status = 200;
        r.body = f.readAll();
    }
    return r;
}

} // namespace

void registerMediaEndpoints(Router &r) { r.add("GET", QStringLiteral("/uploads/*"), Auth::None, serve); }

} // namespace lirune::testserver
