#pragma once

// The one entry point of the video decoder module (libLiruneVideo.so), looked
// up by name: decodes the first frame of a video file, upright (the stream's
// rotation applied). On failure answers false with a reason in *error.
// A second entry point answers a video's length in whole seconds.
class QImage;
class QString;

using LiruneVideoFirstFrameFn = bool (*)(const QString *path, QImage *frame, QString *error);
#define LIRUNE_VIDEO_FIRST_FRAME_SYMBOL "liruneVideoFirstFrame"

using LiruneVideoDurationFn = bool (*)(const QString *path, int *seconds, QString *error);
#define LIRUNE_VIDEO_DURATION_SYMBOL "liruneVideoDurationSeconds"
