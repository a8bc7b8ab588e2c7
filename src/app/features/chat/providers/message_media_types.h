#pragma once

#include <QString>
#include <optional>

namespace lirune {

// The lower-case extension of a path's or file name's last segment when it
// is 1 to 5 characters of [a-z0-9]; otherwise "bin". Upload file names and
// MIME types of message media are made from it, never from directories.
QString mediaExtension(const QString &pathOrName);

// The MIME type of a message file or picture by its lower-case extension
// (videos are "video/" + extension and do not come here).
QString messageMimeType(const QString &extension);

// An album item's `dur`: whole seconds of a duration in milliseconds.
std::optional<qint64> albumSeconds(const std::optional<qint64> &ms);

} // namespace lirune
