#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QString;

namespace lirune {

// A sample chat bubble of the settings sheets: the fill, a sharper bottom
// corner on the sender's side and dark grey text whatever the fill. Drawn
// with its top at `top`, against the left (incoming) or right (own) edge of
// `area`; returns the bubble's rectangle.
QRectF paintPreviewBubble(QPainter &p, const QRectF &area, double top, const QString &text, bool own, QRgb fill);

} // namespace lirune
