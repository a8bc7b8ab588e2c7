#pragma once

#include "features/chat/providers/message_status.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace lirune {

struct MessageItem;

// The time row every bubble kind shows: the edited label ("已编辑 " in the
// language of the layout; time colour at 80 %), the time text (11 px, time colour) and, for own messages,
// a 3 px gap and the status icon. Measured once when the bubble is laid out;
// painting only draws.
class BubbleTimeRow {
public:
    static constexpr double kFontSize = 11;
    static QFont font();
    struct Parts {
        QString time;      // bubbleTime of the message
        bool edited = false;
        bool showStatus = false;
        MessageStatus status = MessageStatus::sent;
        // measured by of()
        QString editedLabel;
        double editedWidth = 0;
        double timeWidth = 0;
        QSizeF size;
    };
    // The row of a message: edited when `withEditedLabel` and the message is
    // edited; the status icon for own messages.
    static Parts of(const MessageItem &message, bool withEditedLabel);
    // Parts filled in by hand, measured (size() and paint() need that).
    static Parts measured(Parts parts);
    static QSizeF size(const Parts &parts) { return parts.size; }
    // `statusColor` is the colour of the status icon where the status has
    // none of its own (the time colour, or white over pictures).
    static void paint(QPainter &painter, const QPointF &topLeft, const Parts &parts, const QColor &timeColor,
                      const QColor &statusColor);
};

// The sender line above the content of text and emoji bubbles: the sender's
// name in their chosen style colour or else the sender colour of their id,
// weight 600, and their emoji status 4 px after it. A tap opens the sender's
// profile (spot BubbleSpot::kSenderLine).
class BubbleSenderLine {
public:
    static constexpr double kGapBelow = 4;
    static QColor nameColor(const MessageItem &message, bool dark);
    // The line laid out for at most `maxWidth` (the name elided to fit).
    struct Laid {
        QString name;
        double nameWidth = 0;
        QString emoji;
        double fontSize = 14;
        QSizeF size;
    };
    static Laid layout(const MessageItem &message, double fontSize, double maxWidth);
    static void paint(QPainter &painter, const QPointF &topLeft, const Laid &line, const QColor &color);
};

// Short texts painted on every frame (times, names, labels) keep their
// shaped glyphs instead of being shaped again at each paint.
void drawCachedText(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font);

} // namespace lirune
