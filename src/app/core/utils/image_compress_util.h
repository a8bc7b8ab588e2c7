#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace lirune {

// Makes pictures smaller before they are uploaded. The picked file itself is
// never changed.
class ImageCompressUtil {
public:
    static constexpr qint64 kMinBytes = 1048576; // smaller files are uploaded as they are
    static constexpr int kQuality = 85;
    static constexpr int kMinSide = 1920;        // scaled down no further than this on either side
    static constexpr int kMaxTries = 5;

    // The path to upload: a JPEG copy "<temporary folder>/compressed_<ms>.jpg"
    // when re-encoding made the picture smaller; otherwise (missing file,
    // under 1 MiB, nothing decoded, copy not smaller, any error) the given
    // path. The work runs off the event loop. Never throws; each outcome is
    // logged under "[ImageCompress] ".
    static QCoro::Task<QString> compressImage(QString path);

    // A size for the log: "512 B", "1.5 KB", "3.2 MB" (KiB and MiB, one decimal).
    static QString _formatSize(qint64 bytes);

    // The re-encoding itself, on the calling thread: decode with the EXIF
    // orientation applied, scale by min(1, max(1920 / width, 1920 / height)),
    // write JPEG at quality 85 (up to five tries). True when `target` was written.
    static bool reencode(const QString &source, const QString &target);
};

} // namespace lirune
