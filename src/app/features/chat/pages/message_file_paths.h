#pragma once

#include <QString>

namespace lirune {

struct MessageItem;

// Where the file behind an image, video, voice or file message is kept when
// it is opened or shown in the file manager, and the name a save proposes.
// Names come from the peer's message, so every one is cut to a plain file
// name: nothing it holds reaches another folder.
namespace message_files {

// The address a message's media URL is fetched from: empty for an empty URL,
// else the API's media address of it (server paths on the API host).
QString fullMediaUrl(const QString &mediaUrl);

// The last segment of the URL's path ("" when there is none).
QString lastUrlSegment(const QString &mediaUrl);

// The kept file for opening: named by the message's file name, else by the
// URL's last segment. For showing in the file manager: always by the URL's
// last segment. Either in a folder of its own per full URL inside
// `cacheDir`, so files of different messages never stand in for each other;
// "file" when the name leaves nothing usable.
QString openCachePath(const QString &cacheDir, const MessageItem &message);
QString revealCachePath(const QString &cacheDir, const MessageItem &message);

// The name a save proposes: "image_<ms>.jpg", "video_<ms>.mp4",
// "voice_<ms>.m4a", a file's own name (cut to a plain name) or "file_<ms>".
QString proposedSaveName(const MessageItem &message, qint64 nowMs);

} // namespace message_files
} // namespace lirune
