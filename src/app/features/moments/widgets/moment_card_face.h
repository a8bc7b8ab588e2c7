#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>

class QPainter;

namespace lirune {

struct AvatarSpec;
struct MomentPalette;

// The pieces every painted moment card shares: its fonts, the rounded face,
// the header (avatar, name, time below it), the lines of its text and a
// picture cropped to cover its box.
namespace MomentCardFace {

const QFont &nameFont();  // 15 px, semi-bold
const QFont &textFont();  // 15 px
const QFont &smallFont(); // 12 px

// The card's face: a 12 px rounded rectangle at the origin.
void paintFace(QPainter &p, QSize size, const MomentPalette &pal);

struct Header {
    QRect avatar;
    QRect name;
    QString nameText;
    QRect time;
    QString timeText;
};
void paintHeader(QPainter &p, const Header &h, const AvatarSpec &avatar, const QImage &avatarImage,
                 const MomentPalette &pal);

// Text lines from the top of `box`, one font height apart.
void paintLines(QPainter &p, const QRect &box, const QStringList &lines, const QFont &font);

// `image` scaled to fill `box`, its overflow cut evenly from both sides.
void paintCover(QPainter &p, const QRectF &box, const QImage &image);

} // namespace MomentCardFace

} // namespace lirune
