/*
 * Turns a media file's name into a short extension, an extension into a MIME type, and a duration
 * in milliseconds into whole seconds. The functions keep no changing state. The first result suits
 * the second function as it is: the table is searched by exact lower-case key, and the fallback
 * "bin" has no entry, so it ends as application/octet-stream.
 */
#include "features/chat/providers/message_media_types.h"

#include <QHash>

namespace lirune {

QString mediaExtension(const QString &pathOrName) {
    const QString base = pathOrName.section(QLatin1Char('/'), -1);
    // The last dot decides, so "a.tar.gz" gives "gz" and ".png" gives "png". Directories are cut
    // off first, so "v1.2/readme" gives "bin" rather than reading a dot in the folder name.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral("bin");
    const QString ext = base.mid(dot + 1).toLower();
    // "photo." leaves an empty extension, which the loop below would let through.
    if (ext.isEmpty() || ext.size() > 5) return QStringLiteral("bin");
    for (QChar c : ext)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return QStringLiteral("bin");
    return ext;
}

QString messageMimeType(const QString &extension) {
    static const QHash<QString, QString> types = {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"), QStringLiteral("application/msword")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("rar"), QStringLiteral("application/x-rar-compressed")},
    };
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

std::optional<qint64> albumSeconds(const std::optional<qint64> &ms) {
    if (!ms) return std::nullopt;
    // Adding half a second before the integer division rounds to the nearest second: 1499 gives 1,
    // 1500 gives 2 and 499 gives 0.
    return (*ms + 500) / 1000;
}

} // namespace lirune
