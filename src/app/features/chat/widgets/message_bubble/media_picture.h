#pragma once

#include <QSizeF>
#include <QString>

namespace lirune {

struct MessageItem;

// Whether a local file exists; positive answers are remembered for the whole
// run (the set only grows), so repeated layouts of the same picture do not
// ask the file system again. An empty path: false.
bool fileExistsCached(const QString &path);

// Where the picture of a media message is read from; the first rule that
// applies decides:
// 1. the sender's own local copy (`localPath`, not a server path) when it exists;
// 2. no `mediaUrl`: nothing (the grey placeholder);
// 3. a `mediaUrl` that is a local path (begins with "/" but not "/uploads"),
//    honoured for own messages only: another user's message never makes this
//    client read one of its files; theirs go to the API host;
// 4. the network: "http…" as it stands, anything else on the API host.
struct MediaPictureSource {
    enum class Kind { none, file, network };
    Kind kind = Kind::none;
    QString location; // path or URL
    bool operator==(const MediaPictureSource &o) const { return kind == o.kind && location == o.location; }
};
MediaPictureSource mediaPictureSource(const MessageItem &message);

// What a tap on the picture opens in the viewer: the own local copy when it
// exists now (checked afresh), else the picture's address (a local path only
// for own messages, as above); `isLocal` says which. None without a source.
MediaPictureSource imageViewerSource(const MessageItem &message);

// The picture box of an image bubble: width / height clamped to 0.5 … 2.2,
// 280 wide unless that makes it taller than 400; 280 × 201.6 without usable
// dimensions.
QSizeF imageBubbleSize(const MessageItem &message);
// Whether the picture covers its box (both dimensions known) or is
// contained in it.
bool imageBubbleCovers(const MessageItem &message);

// The width a picture is decoded at: the shown width in device pixels,
// 200 … 1080; 720 when the width is not a usable number.
int pictureDecodeWidth(double logicalWidth, double devicePixelRatio);

} // namespace lirune
