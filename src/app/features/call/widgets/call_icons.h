#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The call views' icons, drawn on a 24 × 24 grid.
enum class CallIcon { phone, hangUp, mic, micOff, videocam, videocamOff, speaker, minus, square, close, hourglass };

void paintCallIcon(QPainter &p, CallIcon icon, const QRectF &box, const QColor &color);

} // namespace lirune
