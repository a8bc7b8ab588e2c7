/*
 * Turns the name of a file message into what the chat needs: an extension, an icon with a colour,
 * whether the picture viewer takes it, and a place on disk. The extension comes out in lower case,
 * which the two lookups by extension rely on because they compare exactly. The path is built from
 * the message id and a cleaned name, without touching the disk.
 */
#include "features/chat/widgets/message_bubble/file_kind.h"

#include "core/utils/path_segment.h"
#include "features/chat/providers/message_item.h"

#include <QHash>

namespace lirune {

QString FileKind::extensionOf(const std::optional<QString> &fileName) {
    if (!fileName) return {};
    // "Report.Final.PDF" gives "pdf", "README" gives "readme", and a name ending in a dot gives an
    // empty extension.
    const qsizetype dot = fileName->lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? *fileName : fileName->mid(dot + 1)).toLower();
}

FileKind FileKind::forExtension(const QString &ext) {
    using I = MediaIcon;
    // Built on the first call and kept, so later calls only look up.
    static const QHash<QString, FileKind> kinds = [] {
        QHash<QString, FileKind> k;
        const auto add = [&k](std::initializer_list<const char *> exts, I icon, QRgb color) {
            for (const char *e : exts) k.insert(QLatin1String(e), FileKind{icon, color});
        };
        add({"pdf"}, I::pdf, 0xFFE53935);
        add({"doc", "docx"}, I::document, 0xFF2196F3);
        add({"xls", "xlsx"}, I::table, 0xFF4CAF50);
        add({"ppt", "pptx"}, I::slides, 0xFFFF9800);
        add({"zip", "rar", "7z"}, I::archive, 0xFF9C27B0);
        add({"mp3", "wav", "aac", "m4a"}, I::audioFile, 0xFFE91E63);
        add({"mp4", "mov", "avi"}, I::videoFile, 0xFF00BCD4);
        add({"jpg", "jpeg", "png", "gif", "webp"}, I::image, 0xFF8BC34A);
        add({"txt"}, I::textFile, 0xFF607D8B);
        add({"apk"}, I::android, 0xFF3DDC84);
        return k;
    }();
    // An extension without an entry gets the generic icon and default colour.
    return kinds.value(ext, FileKind{});
}

bool FileKind::opensInImageViewer(const QString &ext) {
    static const QStringList viewable{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp")};
    return viewable.contains(ext);
}

std::optional<QString> FileKind::storedName(const std::optional<QString> &fileName) {
    if (!fileName) return std::nullopt;
    // Without a separator both searches give -1, so the copy below starts at 0 and keeps the whole
    // name.
    const qsizetype cut = std::max(fileName->lastIndexOf(QLatin1Char('/')), fileName->lastIndexOf(QLatin1Char('\\')));
    QString name;
    for (const QChar c : fileName->mid(cut + 1))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) name.append(c);
    while (name.toUtf8().size() > 255) name.chop(1);
    // Checked after the cleaning, since dropping control characters can itself leave an empty name
    // or "..".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    return name;
}

QString FileKind::targetPath(const QString &documentsDir, const MessageItem &m, qint64 nowMs) {
    // A folder per message keeps two files of the same name apart.
    const QString folder = encodePathSegment(m.id).value_or(QStringLiteral("message"));
    // The time counts only in the fallback; with a usable name the path is the same on every call,
    // so a stored file is found again.
    const QString name = storedName(m.fileName).value_or(QStringLiteral("file_%1").arg(nowMs));
    return documentsDir + QStringLiteral("/files/") + folder + QLatin1Char('/') + name;
}

} // namespace lirune
