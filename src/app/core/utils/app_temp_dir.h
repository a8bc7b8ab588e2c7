#pragma once

#include <QString>
#include <QtGlobal>

namespace lirune {

// The application's own temporary folder, <CacheLocation>/tmp, created with
// owner-only access (0700) when missing. Compressed pictures, cropped
// avatars, video thumbnails, voice notes and other short-lived files go here,
// never to the shared /tmp.
QString appTemporaryDirectory();

// Whether a path lies inside the application's temporary folder.
bool isInAppTemporaryDirectory(const QString &path);

// A new empty file prefix + milliseconds since the epoch + suffix in the
// folder ("cropped_avatar_1767225600000.jpg"); two calls in the same
// millisecond get different names (the later takes the next free one).
// Empty when no file can be made there.
QString reserveAppTemporaryFile(const QString &prefix, const QString &suffix);

// Deletes a file of the folder once it has been uploaded; a path elsewhere
// (a picture the user picked) is never touched.
void removeAppTemporaryFile(const QString &path);

// Deletes the folder's files last modified more than maxAgeMs ago (leftovers
// of earlier runs); the number deleted. The start-up runs it off the UI thread.
inline constexpr qint64 kAppTemporaryFileMaxAgeMs = 24LL * 3600 * 1000;
int sweepAppTemporaryDirectory(qint64 maxAgeMs = kAppTemporaryFileMaxAgeMs);
void sweepAppTemporaryDirectoryInBackground();

} // namespace lirune
