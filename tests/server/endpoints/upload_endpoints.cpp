#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"
#include "server/media_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lirune::testserver {
namespace {

qint64 limitMb(const Json &settings, const char *key, qint64 fallback) {
    auto it = settings.find(key);
    return it != settings.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

// Stores the part "file" under a random name; the client's file name only
// lends its extension (1-5 of [a-z0-9], else "bin").
HttpResponse upload(RequestContext &ctx, const QString &kind) {
    if (multipartBoundary(ctx.req.header("Content-Type")).isEmpty())
        throw ApiError(400, QStringLiteral("请使用multipart/form-data上传"));
    const MultipartPart *file = ctx.log.part(QStringLiteral("file"));
    if (ctx.log.parts.isEmpty()) throw ApiError(400, QStringLiteral("上传内容格式错误"));
    if (!file) throw ApiError(400, QStringLiteral("缺少文件字段file"));
    if (file->data.isEmpty()) throw ApiError(400, QStringLiteral("文件为空"));

    const char *limitKey = kind == QLatin1String("video") ? "max_video_size"
        : kind == QLatin1String("file")                   ? "max_file_size"
        : kind == QLatin1String("voice")                  ? "max_voice_size"
                                                          : "max_image_size";
    const qint64 maxBytes = limitMb(ctx.be.settings, limitKey, 100) * 1024 * 1024;
    if (file->data.size() > maxBytes) throw ApiError(413, QStringLiteral("文件过大"));

    const QString ext = safeExtension(file->filename);
    const QString name = Store::randomHex(16) + QLatin1Char('.') + ext;
    QFile out(QDir(ctx.be.uploadDir).filePath(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(file->data) != file->data.size())
        throw ApiError(500, QStringLiteral("文件保存失败"));
    out.close();

    Json data = Json::object();
    data["url"] = utf8(QStringLiteral("/uploads/") + name);
    data["size"] = qint64(file->data.size());
    data["mime_type"] = utf8(QString::fromLatin1(mimeForExtension(ext)));
    if (kind == QLatin1String("voice")) {
        if (const MultipartPart *d = ctx.log.part(QStringLiteral("duration"))) {
            bool ok = false;
            const qint64 ms = d->data.trimmed().toLongLong(&ok);
            if (!ok || ms < 0) badRequest(QStringLiteral("duration"));
            data["duration"] = ms;
        }
    }
    return okResponse(data);
}

} // namespace

void registerUploadEndpoints(Router &r) {
    for (const char *kind : {"avatar", "image", "video", "voice", "file"}) {
        const QString k = QString::fromLatin1(kind);
        r.post(QStringLiteral("/upload/") + k, [k](RequestContext &ctx) { return upload(ctx, k); });
    }
}

} // namespace lirune::testserver
