/*
 * Sorts files into pictures, videos and others by looking up their lower-cased extension in fixed
 * lists, and words the dialog about file size. Picker and drop have separate lists, so the same
 * file can be sorted differently by each. Only names and paths are looked at, not the files'
 * contents.
 */
#include "features/chat/utils/attachment_kinds.h"

#include "features/chat/utils/chat_texts.h"

namespace lirune {

const QStringList &AttachmentKinds::pickerImages() {
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp"),
                                  QStringLiteral("heic")};
    return list;
}

const QStringList &AttachmentKinds::pickerVideos() {
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("avi"),
                                  QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("m4v"),
                                  QStringLiteral("3gp"), QStringLiteral("flv"),  QStringLiteral("wmv"),
                                  QStringLiteral("mpeg")};
    return list;
}

// Lacks the picker's heic, so a dropped .heic picture counts as a plain file.
const QStringList &AttachmentKinds::dropImages() {
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    return list;
}

// Of the picker's videos, m4v, 3gp, flv, wmv and mpeg are absent here and count as plain files
// when dropped.
const QStringList &AttachmentKinds::dropVideos() {
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"),
                                  QStringLiteral("mkv"), QStringLiteral("webm")};
    return list;
}

QStringList AttachmentKinds::mediaFilter() { return pickerImages() + pickerVideos(); }

QString AttachmentKinds::extensionOf(const QString &text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // "Photo.JPG" gives "jpg". A dot in a folder name counts too: "/a.b/c" gives "b/c", which
    // matches no list.
    return dot < 0 ? QString() : text.mid(dot + 1).toLower();
}

QString AttachmentKinds::nameOfPath(const QString &path) {
    // Without a slash lastIndexOf() answers −1, so mid(0) keeps the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool AttachmentKinds::isPickedVideo(const QString &fileName) {
    return pickerVideos().contains(extensionOf(fileName));
}

AttachmentKinds::DropKind AttachmentKinds::dropKind(const QString &path) {
    const QString ext = extensionOf(path);
    if (dropImages().contains(ext)) return DropKind::image;
    if (dropVideos().contains(ext)) return DropKind::video;
    return DropKind::file;
}

AttachmentKinds::SizeTexts AttachmentKinds::sizeTexts(qint64 sizeBytes, qint64 limitBytes, const QString &kind) {
    // 5767168 bytes / 1024 / 1024 give "5.5"; the limit is written without decimals.
    const QString size = QString::number(double(sizeBytes) / 1024.0 / 1024.0, 'f', 1);
    const QString limit = QString::number(double(limitBytes) / 1024.0 / 1024.0, 'f', 0);
    // Inside a sentence the kind is written in small letters (English).
    const QString inSentence = kind.toLower();
    return {chat_texts::text(u"chat_size_title").arg(kind),
            chat_texts::text(u"chat_size_line").arg(inSentence, size, limit),
            chat_texts::text(u"chat_size_hint").arg(inSentence)};
}

} // namespace lirune
