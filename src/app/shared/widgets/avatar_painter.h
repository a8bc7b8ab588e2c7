#pragma once

#include "shared/widgets/avatar_palette.h"

#include <QRectF>
#include <QString>
#include <optional>

class QImage;
class QPainter;
class QPainterPath;

namespace lirune {

// What an avatar shows. Lists paint it with AvatarPainter (no widget per
// row); single avatars use AvatarWidget.
struct AvatarSpec {
    QString name;                   // gives the placeholder's initial, and its colour without colorId
    QString imageUrl;               // absolute picture address; empty shows the placeholder
    std::optional<QString> colorId; // the user, group or channel id that picks the placeholder colour
    QString nicknameColor;          // the user's style string ("bg:N,name:M"), may be empty
    double size = 40;               // logical pixels, width and height
    std::optional<double> borderRadius; // rounded square; none draws a circle

    bool operator==(const AvatarSpec &o) const {
        return name == o.name && imageUrl == o.imageUrl && colorId == o.colorId && nicknameColor == o.nicknameColor &&
               size == o.size && borderRadius == o.borderRadius;
    }
};

class AvatarPainter {
public:
    // The first user-perceived character (grapheme cluster) of the text.
    static QString firstGrapheme(const QString &text);
    // The placeholder text: the first grapheme of the name in upper case, "?" for an empty name.
    static QString initialOf(const QString &name);
    static AvatarGradient gradientFor(const AvatarSpec &spec);
    // The circle, or the rounded square of `radius`, inside `rect`.
    static QPainterPath shape(const QRectF &rect, std::optional<double> radius);
    // Gradient fill with the initial in white, 0.42 of the size, weight 500.
    static void paintPlaceholder(QPainter &p, const QRectF &rect, const QString &initial, const AvatarGradient &gradient,
                                 std::optional<double> radius);
    // The picture covering the shape (centre crop).
    static void paintImage(QPainter &p, const QRectF &rect, const QImage &image, std::optional<double> radius);
    // Placeholder or picture, as the avatar's parameters and the decoded picture (may be null) say.
    static void paint(QPainter &p, const QRectF &rect, const AvatarSpec &spec, const QImage &picture);
    // The pixel size pictures are decoded at: twice the logical size, truncated.
    static int decodeSize(double size) { return int(size * 2); }
};

} // namespace lirune
