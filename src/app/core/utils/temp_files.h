#pragma once

#include <QString>
#include <QtGlobal>

namespace lirune {

// The application's own temporary folder, <cache location>/tmp (mode 0700):
// cropped avatars, compressed pictures and voice notes wait there until they
// are uploaded. Never the shared /tmp.
class TempFiles {
public:
    static constexpr qint64 kStaleAgeMs = 24LL * 3600 * 1000;

    // The folder, created on demand; empty when it cannot be made.
    static QString directory();
    // directory() + "/" + prefix + milliseconds since the epoch + suffix
    // ("cropped_avatar_1767225600000.jpg"); empty when there is no folder.
    static QString newPath(const QString &prefix, const QString &suffix);
    // Whether `path` names a file directly inside the folder.
    static bool isTempFile(const QString &path);
    // Deletes a file of the folder (after its upload); other paths are left alone.
    static void remove(const QString &path);
    // Deletes files of the folder last modified more than maxAgeMs ago; the
    // number deleted.
    static int sweepStale(qint64 maxAgeMs = kStaleAgeMs);
    // The same off the UI thread (start-up).
    static void sweepStaleInBackground();
};

} // namespace lirune
