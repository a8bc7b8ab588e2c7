#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace lirune {

enum class LineIcon;

// The frosted dark pieces over a viewer's picture: a translucent capsule or
// circle (black at 28 %, a 0.8 px white border at 12 %, a soft shadow)
// holding an icon or a two-line title.
class GlassPieces {
public:
    static void paintGlass(QPainter &painter, const QRectF &rect, double radius);
    // A `side` × `side` circle with the icon centred at `iconSize` in #F5F5F5.
    static void paintIconButton(QPainter &painter, const QRectF &rect, LineIcon icon, double iconSize);
    // The title capsule: the title (white, 15 px, weight 600) and, when not
    // empty, the subtitle under it (#999999, 12 px, weight 500), both centred
    // and cut with an ellipsis.
    static QSizeF titleSize(const QString &title, const QString &subtitle, double maxWidth);
    static void paintTitle(QPainter &painter, const QRectF &rect, const QString &title, const QString &subtitle);
};

} // namespace lirune
