#pragma once

#include <QStringList>

namespace lirune::photo_library_folders {

// The folders the signed-in user added to the photo library through the
// desktop's file dialog, in the order added (absolute paths).
inline constexpr const char *kPreferenceKey = "photo_library_folders";
QStringList added();
// Remembers `folder` (made absolute, without a trailing separator); a folder
// already there, or one that is not a folder, changes nothing. Whether the
// list changed.
bool add(const QString &folder);

} // namespace lirune::photo_library_folders
