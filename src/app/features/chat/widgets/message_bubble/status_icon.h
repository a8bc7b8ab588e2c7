#pragma once

#include "features/chat/providers/message_status.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace lirune {

// The delivery-status icon of an own message: a 14 px spinner while sending,
// one check (sent), two checks (delivered), two green checks (read) or a red
// outlined error mark (failed); 16 px except the spinner. Drawn in `color`
// where the status has no colour of its own.
class StatusIcon {
public:
    static constexpr double kGap = 3; // between the time text and the icon
    static QSizeF size(MessageStatus status);
    // Only the spinner moves (it turns with the scheduler's clock).
    static bool animates(MessageStatus status) { return status == MessageStatus::sending; }
    // The colour the icon is drawn in for a given colour.
    static QColor colorFor(MessageStatus status, const QColor &color);
    // Paints the icon with its top-left corner at `topLeft`.
    static void paint(QPainter &painter, const QPointF &topLeft, MessageStatus status, const QColor &color);
};

} // namespace lirune
