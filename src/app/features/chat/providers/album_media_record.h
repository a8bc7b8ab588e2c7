#pragma once

#include <QString>
#include <optional>

namespace lirune {

// One picked picture or video of an album to send.
struct AlbumMediaRecord {
    QString path;
    bool isVideo = false;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> duration; // ms
};

} // namespace lirune
