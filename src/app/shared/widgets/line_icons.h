#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace lirune {

// The small outline icons of the sign-in screens and shared views, drawn
// with the painter on a 24 × 24 grid (no image files, crisp at any scale).
enum class LineIcon {
    person, lock, eye, eyeOff, atSign, face, camera, check, checkCircle, checkCircleOutline, cancel, shield,
    devices, speed, phone, scanner, refresh, computer, globe, close, back, error, qrCode, password,
    // message bubbles and viewers
    callMade, callReceived, callMissedOutgoing, callMissed, call, videocam, chevronRight, contactCard, image,
    brokenImage, brokenImageOutline, download, moreHoriz,
    // feed and posts
    heart, heartFilled, add, bell, search, deleteOutline, block, flag, play, photoLibrary,
    chatBubble, share, send, keyboard, people, hashTag,
    // moment notifications
    article, cleaning,
    // moment video player: a still picture that failed
    videocamOff,
    // menus, profiles and file kinds
    copy, file,
};

class LineIcons {
public:
    static void paint(QPainter &p, LineIcon icon, const QRectF &box, const QColor &color);
    static QPixmap pixmap(LineIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(LineIcon icon, int size, const QColor &color);

private:
    // The feed and post icons (line_icons_feed.cpp), on the same 24 × 24 grid.
    static void paintFeedIcon(QPainter &p, LineIcon icon, const QColor &color);
};

} // namespace lirune
