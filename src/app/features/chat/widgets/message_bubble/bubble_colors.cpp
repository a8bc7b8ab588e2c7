#include "features/chat/widgets/message_bubble/bubble_colors.h"

#include "core/utils/hash.h"

#include <cmath>

namespace lirune {

const std::array<QRgb, 8> kSenderNameColors = {0xFF4CAF50, 0xFF2196F3, 0xFFFF9800, 0xFFE91E63,
                                               0xFF9C27B0, 0xFF00BCD4, 0xFFFF5722, 0xFF795548};

namespace {
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
} // namespace

double relativeLuminance(const QColor &color) {
    const QColor c = color.toRgb();
    return 0.2126 * linearChannel(c.redF()) + 0.7152 * linearChannel(c.greenF()) + 0.0722 * linearChannel(c.blueF());
}

BubbleTone bubbleToneForLuminance(const QColor &fill, double luminance, bool isMine) {
    BubbleTone t;
    t.fill = fill;
    t.isMine = isMine;
    const bool light = luminance > 0.5;
    t.text = light ? QColor(Qt::black) : QColor(Qt::white);
    if (light) t.time = QColor::fromRgba(isMine ? 0xFF5D9B5D : 0xFF888888);
    else t.time = QColor::fromRgba(0x99FFFFFF);
    return t;
}

BubbleTone bubbleTone(const QColor &outgoing, const QColor &incoming, bool isMine) {
    const QColor &fill = isMine ? outgoing : incoming;
    return bubbleToneForLuminance(fill, relativeLuminance(fill), isMine);
}

QColor senderNameColor(const QString &senderId) {
    return QColor::fromRgba(kSenderNameColors[textHash30(senderId) % kSenderNameColors.size()]);
}

BubbleCorners bubbleCorners(bool isMine, bool isFirstInGroup, bool isLastInGroup) {
    BubbleCorners c;
    const double top = isFirstInGroup ? 18 : 4;
    const double bottom = isLastInGroup ? 18 : 4;
    if (isMine) {
        c.topRight = top;
        c.bottomRight = bottom;
    } else {
        c.topLeft = top;
        c.bottomLeft = bottom;
    }
    return c;
}

} // namespace lirune
