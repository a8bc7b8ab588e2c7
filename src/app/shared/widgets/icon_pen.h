#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>

namespace lirune {

// Pen and brush of the painted outline icons: round caps and joins, no fill.
inline void setIconStroke(QPainter &p, const QColor &c, double width = 2.0) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// A solid shape of the icon's colour, without an outline.
inline void setIconFill(QPainter &p, const QColor &c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

} // namespace lirune
