#pragma once

#include <QString>

namespace lirune {

// The application's own temporary folder, <CacheLocation>/tmp, created with
// owner-only access (0700) when missing. Compressed pictures, video
// thumbnails and other short-lived files go here, never to the shared /tmp.
QString appTemporaryDirectory();

// Whether a path lies inside the application's temporary folder.
bool isInAppTemporaryDirectory(const QString &path);

} // namespace lirune
