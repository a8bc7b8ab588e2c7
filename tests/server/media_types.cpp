/*
 * Reduces a client's file name to a short extension and maps extensions to MIME types. Both
 * functions have a fallback, so callers get a usable value for any input.
 */
#include "server/media_types.h"

#include <QHash>
#include <QRegularExpression>

namespace lirune::testserver {

QString safeExtension(const QString &clientFileName) {
    static const QRegularExpression re(QStringLiteral("^[a-z0-9]{1,5}$"));
    // Cuts at both kinds of slash, whichever system the name came from: "C:\pics\Photo.JPG" leaves
    // "Photo.JPG", which ends as "jpg".
    QString base = clientFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot, where the index is -1, and one that only starts with a dot,
    // such as ".profile".
    if (dot <= 0) return QStringLiteral("bin");
    const QString ext = base.mid(dot + 1).toLower();
    // The last dot counts, so "a.tar.gz" gives "gz"; "photo." has an empty extension and gives
    // "bin".
    return re.match(ext).hasMatch() ? ext : QStringLiteral("bin");
}

QByteArray mimeForExtension(const QString &ext) {
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("jpg"), "image/jpeg"},  {QStringLiteral("jpeg"), "image/jpeg"}, {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},   {QStringLiteral("webp"), "image/webp"}, {QStringLiteral("heic"), "image/heic"},
        {QStringLiteral("bmp"), "image/bmp"},   {QStringLiteral("mp4"), "video/mp4"},   {QStringLiteral("mov"), "video/quicktime"},
        {QStringLiteral("m4v"), "video/mp4"},   {QStringLiteral("webm"), "video/webm"}, {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("aac"), "audio/aac"},   {QStringLiteral("mp3"), "audio/mpeg"},  {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("ogg"), "audio/ogg"},   {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"}, {QStringLiteral("zip"), "application/zip"},
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("doc"), "application/msword"},        {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("ppt"), "application/vnd.ms-powerpoint"}, {QStringLiteral("json"), "application/json"},
    };
    // The lookup is case-sensitive and expects lower case, as safeExtension returns it. "bin" is
    // not in the table and gets this general type.
    return types.value(ext, QByteArrayLiteral("application/octet-stream"));
}

} // namespace lirune::testserver
