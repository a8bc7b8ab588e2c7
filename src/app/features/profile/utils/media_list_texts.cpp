#include "features/profile/utils/media_list_texts.h"

#include <QRegularExpression>

namespace lirune {

QString mediaListDate(Timestamp time, Timestamp now) {
    const QDateTime t = time.toLocal();
    const QDateTime n = now.toLocal();
    if (t.date() == n.date()) return t.toString(QStringLiteral("HH:mm"));
    if (t.date().year() == n.date().year()) return t.toString(QStringLiteral("MM-dd"));
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList mediaListUrls(const QString &text) {
    // Any Unicode blank ends an address: input methods type U+3000, and U+00A0 comes with pasted text.
    static const QRegularExpression re(QStringLiteral("https?://[^\\s]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(0);
    return out;
}

MediaFileKind mediaFileKind(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    if (ext == QLatin1String("pdf")) return MediaFileKind::pdf;
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx")) return MediaFileKind::document;
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx")) return MediaFileKind::table;
    if (ext == QLatin1String("ppt") || ext == QLatin1String("pptx")) return MediaFileKind::slides;
    if (ext == QLatin1String("zip") || ext == QLatin1String("rar") || ext == QLatin1String("7z")) return MediaFileKind::archive;
    if (ext == QLatin1String("mp3") || ext == QLatin1String("wav") || ext == QLatin1String("aac")) return MediaFileKind::audio;
    if (ext == QLatin1String("mp4") || ext == QLatin1String("avi") || ext == QLatin1String("mov")) return MediaFileKind::video;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") || ext == QLatin1String("gif"))
        return MediaFileKind::picture;
    return MediaFileKind::generic;
}

} // namespace lirune
