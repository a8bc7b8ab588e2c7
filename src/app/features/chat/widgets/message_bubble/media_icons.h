#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The icons of the media bubbles and the video player, painted on a 24 × 24
// grid: playback controls, the jump arrows, and one icon per kind of file.
enum class MediaIcon {
    play, pause, replay, forward, downloading, share, folderOpen,
    pdf, document, table, slides, archive, audioFile, videoFile, image, textFile, android, genericFile,
};

class MediaIcons {
public:
    static void paint(QPainter &painter, MediaIcon icon, const QRectF &box, const QColor &color);
};

} // namespace lirune
