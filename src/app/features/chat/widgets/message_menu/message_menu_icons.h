#pragma once

#include "features/chat/widgets/message_menu/message_menu_model.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The icons of the message menu's items, painted on a 24 × 24 grid.
class MessageMenuIcons {
public:
    // `filled` draws the pin solid (the message is pinned).
    static void paint(QPainter &painter, MessageMenuAction action, const QRectF &box, const QColor &color,
                      bool filled = false);
    // The "+" of the reaction bar: a plus in a circle.
    static void paintPlus(QPainter &painter, const QRectF &box, const QColor &color, const QColor &circle);
};

} // namespace lirune
