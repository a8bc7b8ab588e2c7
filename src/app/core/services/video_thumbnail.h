#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

namespace lirune {

// JPEG thumbnails of videos: the first frame, decoded with the ffmpeg
// libraries off the event loop.
class VideoThumbnail {
public:
    // Writes the frame at time 0 of the video as a JPEG into `directory`, at
    // most `maxWidth` pixels wide (no height bound), at `quality`, and answers
    // its path; nothing when `videoPath` is empty. Throws std::runtime_error
    // when the video cannot be read or the picture cannot be written.
    static QCoro::Task<std::optional<QString>> thumbnailFile(QString videoPath, QString directory, int maxWidth,
                                                            int quality);

    // The first frame, upright (the stream's rotation applied), on the
    // calling thread. Throws std::runtime_error when there is none.
    static QImage firstFrame(const QString &videoPath);

    // The length in whole seconds; 0 when it cannot be read.
    static int durationSeconds(const QString &videoPath);
};

} // namespace lirune
