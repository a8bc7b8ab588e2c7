#pragma once

#include "features/chat/widgets/message_bubble/media_icons.h"

#include <QRgb>
#include <QString>
#include <optional>

namespace lirune {

struct MessageItem;

// What a file message's name says about the file: its extension (after the
// last ".", lower case; the whole name when it has no "."), the icon and
// colour of its kind, and the name it is stored under.
struct FileKind {
    MediaIcon icon = MediaIcon::genericFile;
    QRgb color = 0xFF1E9AFE;

    static QString extensionOf(const std::optional<QString> &fileName);
    static FileKind forExtension(const QString &extension);
    // jpg, jpeg, png, gif, webp and bmp open in the app's own picture viewer.
    static bool opensInImageViewer(const QString &extension);
    // The last path component of the name ("/" and "\" both separate), with
    // control characters left out and at most 255 bytes; nothing when that
    // is empty, "." or "..". A name from a peer never reaches another folder.
    static std::optional<QString> storedName(const std::optional<QString> &fileName);
    // Where a file message's file is kept: <documents>/files/<message id>/
    // <stored name>, or "file_<ms>" there without a usable name.
    static QString targetPath(const QString &documentsDir, const MessageItem &message, qint64 nowMs);
};

} // namespace lirune
