#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace lirune {

struct Moment;

// Where each part of a feed card lies, relative to the card's top left, at
// one width. Painting and hit-testing both read it.
struct WaterfallCardGeometry {
    int width = 0;
    int height = 0;
    QRect cover;            // empty: no cover
    QRect text;             // empty: no text block
    QStringList textLines;  // at most two, the last one elided
    QRect avatar;
    QRect name;
    QString nameText;       // elided to the free width
    QRect like;             // the like control's tap area (heart and count)
    QRect heart;
    QRect count;
    QString countText;      // empty when nobody likes it
};

// How a card looks beyond its moment: pictures as loaded, the burst.
struct WaterfallCardVisuals {
    bool dark = false;
    QImage cover;                 // null while not there
    bool coverFailed = false;
    double coverOpacity = 1.0;    // the fade-in
    QImage avatar;                // null: the placeholder
    std::optional<qint64> burstElapsedMs;
};

// The compact card of the feed's two-column grid: a cover (pictures and
// videos only; its shape fixed by the kind, so heights are known before
// pictures arrive), at most two lines of text, and a footer with the
// author's avatar and name and the like control.
class WaterfallMomentCard {
public:
    static constexpr int kRadius = 10;
    static constexpr int kPadding = 8;
    static constexpr int kAvatarSize = 20;

    // The cover's width-to-height ratio: 0.8 video, 1.0 one picture, 0.85 several.
    static double coverAspect(const Moment &m);
    // The cover picture: a video's still picture when it has one, else the
    // first media entry; none without media.
    static std::optional<QString> coverUrl(const Moment &m);
    // The size the cover is decoded at: 320 × 400 video, 320 × 320 one
    // picture, 320 × 360 several.
    static QSize coverDecodeSize(const Moment &m);
    // The size a cover is decoded at on screen: the cover box in device
    // pixels, scaled down (keeping its shape) to fit the decode size above.
    // Drawn without scaling, it only needs cropping.
    static QSize coverPixelSize(const Moment &m, const WaterfallCardGeometry &g, qreal dpr);

    static WaterfallCardGeometry layout(const Moment &m, int width);
    static void paint(QPainter &p, QPoint topLeft, const Moment &m, const WaterfallCardGeometry &g,
                      const WaterfallCardVisuals &v);

    enum class Hit { none, like, card };
    static Hit hitTest(const WaterfallCardGeometry &g, QPoint local);
};

} // namespace lirune
