#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace lirune {

// A picture on the page under a viewer that the viewer's picture with the
// same hero tag flies from as the viewer opens, and back to as it closes.
struct HeroSpot {
    QRectF rect;       // in the window's coordinates
    QImage image;      // the picture as that page shows it (null while it loads)
    double radius = 0; // of the spot's rounded corners
};

// What the page that opens a viewer tells it of its pictures.
struct HeroSource {
    // Where the picture of a tag lies on screen; none when it is not shown.
    std::function<std::optional<HeroSpot>(const QString &tag)> spotOf;
    // The picture of a tag leaves its place (it is in flight, or in the
    // viewer); an empty tag brings every picture back.
    std::function<void(const QString &tag)> hide;

    explicit operator bool() const { return bool(spotOf); }
};

// The flight's path: the picture's rectangle and corners between the spot
// (progress 0) and its place in the viewer (progress 1), the picture
// cropped to fill them at every step.
namespace HeroFlight {
// The flight's progress at a value of the viewer's opening or closing
// transition: fast out and slowly in when opening, the same curve flipped
// when closing, so the way back retraces the way in.
double progress(double transition, bool opening);
QRectF rectAt(const QRectF &spot, const QRectF &inViewer, double progress);
void paint(QPainter &p, const QImage &picture, const HeroSpot &spot, const QRectF &inViewer, double progress);
} // namespace HeroFlight

} // namespace lirune
