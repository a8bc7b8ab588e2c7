#pragma once

#include <QString>
#include <QStringList>

namespace lirune {

// How the conversation screen sorts what the user attaches: which picked or
// dropped files are pictures or videos, and the size limits in bytes.
class AttachmentKinds {
public:
    static const QStringList &pickerImages();
    static const QStringList &pickerVideos();
    static const QStringList &dropImages();
    static const QStringList &dropVideos();
    // The picker's filter: its pictures, then its videos.
    static QStringList mediaFilter();

    // Lower-cased text after the last "." of `text` (empty when none).
    static QString extensionOf(const QString &text);
    // Text after the last "/" of a path.
    static QString nameOfPath(const QString &path);
    // A picked file (its name) is a video when its extension is a picker video.
    static bool isPickedVideo(const QString &fileName);

    enum class DropKind { image, video, file };
    // Dropped files are told apart by the whole path's extension.
    static DropKind dropKind(const QString &path);

    // A limit of `mb` megabytes allows at most mb × 1,048,576 bytes.
    static qint64 limitBytes(qint64 mb) { return mb * 1048576; }

    // The texts of the size dialog: title, the size line and the hint.
    struct SizeTexts {
        QString title;
        QString line;
        QString hint;
    };
    static SizeTexts sizeTexts(qint64 sizeBytes, qint64 limitBytes, const QString &kind);
};

} // namespace lirune
