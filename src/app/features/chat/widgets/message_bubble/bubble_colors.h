#pragma once

#include <QColor>
#include <QString>
#include <array>

namespace lirune {

// The colours one bubble is drawn with, derived from its fill.
struct BubbleTone {
    QColor fill; // the bubble colour (outgoing or incoming)
    QColor text; // black on fills brighter than 0.5, white otherwise
    QColor time; // the time, the edited label and the status icon
    bool isMine = false;
};

// Relative luminance of an sRGB colour (0 black .. 1 white), as the
// contrast formula of web accessibility defines it.
double relativeLuminance(const QColor &color);

// Text and time colours for a fill of the given luminance.
BubbleTone bubbleToneForLuminance(const QColor &fill, double luminance, bool isMine);
// The tone of an own (outgoing colour) or other (incoming colour) bubble.
BubbleTone bubbleTone(const QColor &outgoing, const QColor &incoming, bool isMine);

// Colour of a sender's name: one of eight, picked by the sender id's text
// hash, so the same sender has the same colour in every chat.
QColor senderNameColor(const QString &senderId);
extern const std::array<QRgb, 8> kSenderNameColors;

// Corner radii of a rounded-rectangle bubble (pictures, cards, voice, files):
// the sender's side shrinks from 18 to 4 where the bubble touches its
// neighbours of the same sender.
struct BubbleCorners {
    double topLeft = 18, topRight = 18, bottomLeft = 18, bottomRight = 18;
    bool operator==(const BubbleCorners &) const = default;
};
BubbleCorners bubbleCorners(bool isMine, bool isFirstInGroup, bool isLastInGroup);

} // namespace lirune
