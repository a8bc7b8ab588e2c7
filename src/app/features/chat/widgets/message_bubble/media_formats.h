#pragma once

#include <QString>
#include <QtGlobal>

namespace lirune {

// Size of a file as the media bubbles write it: "1023 B", then one decimal
// with " KB" (from 1024), " MB" (from 1048576) or " GB" (from 1073741824).
QString formatFileSize(qint64 bytes);

// Length chip of a video: milliseconds rounded to the nearest second (halves
// up), "m:ss" with unpadded minutes; 0 or less reads "0:00".
QString formatVideoChipDuration(qint64 ms);

// Length of a voice note: whole seconds (parts of a second dropped), "m:ss".
QString formatVoiceDuration(qint64 ms);

// Times of the video player: "mm:ss" below one hour, "hh:mm:ss" from then
// on, every part at least two digits; negative values read as 0.
QString formatPlayerTime(qint64 ms);

} // namespace lirune
