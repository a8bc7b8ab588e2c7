#pragma once

#include "features/chat/widgets/message_bubble/media_picture.h"

#include <QString>
#include <optional>

namespace lirune {

struct AlbumMediaItem;
struct MessageItem;

// Where the pictures and videos of an album are read from. A local path (a
// text beginning with "/" but not "/uploads") is honoured only for the
// user's own albums, or when the sender's upload map names the file: another
// user's album never makes this client open one of its files; such a path is
// read as a server path on the API host.
class AlbumMediaPaths {
public:
    static bool isLocalFile(const QString &text);
    // "http…" as it stands, a local path as it stands, anything else on the
    // API host.
    static QString resolveUrl(const QString &text);

    // The picture of a grid cell: the thumb when set, else the url.
    static MediaPictureSource cellSource(const AlbumMediaItem &item, bool mine);
    // The picture of a picture page of the viewer.
    static MediaPictureSource picturePageSource(const AlbumMediaItem &item, bool mine);
    // The still of a video page of the viewer; none (black) without a thumb.
    static MediaPictureSource videoPageSource(const AlbumMediaItem &item, bool mine);

    // What the video player is opened with for a video of the album; nothing
    // when the item has no url. The local file is checked afresh.
    struct Player {
        QString videoUrl;
        QString localPath;
        QString thumbnailUrl;
    };
    static std::optional<Player> player(const AlbumMediaItem &item, bool mine);
};

} // namespace lirune
