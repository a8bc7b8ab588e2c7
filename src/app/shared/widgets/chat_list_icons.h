#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The small icons of the chat list (row marks, preview kinds, row actions,
// create menus), drawn on a 24 × 24 grid.
enum class ChatListIcon {
    picture, video, mic, document, smile, mapPin, contactCard, phone, // preview kinds
    pin, pinOutline, speakerOff, bellRing, bellOff, doubleTick, markRead, markUnread, bin, binForever,
    plusCircle, pencil, search, group, megaphone, qrScan, back,
};

class ChatListIcons {
public:
    static void paint(QPainter &p, ChatListIcon icon, const QRectF &box, const QColor &color);
};

} // namespace lirune
