#pragma once

#include <QSizeF>
#include <QtGlobal>

namespace lirune {

// How many bytes of decoded chat pictures stay in memory. A bubble's picture
// is decoded at the device pixels of the box it is shown in, and the boxes of
// a list do not overlap, so the pictures a window shows at once cost at most
// its area × dpr² × 4 bytes, plus the two pictures cut by its top and bottom
// edges, which cost their whole box. About two windows' worth stay decoded:
// the screen shown and the one just scrolled past, and never less than one
// full screen, so a picture on screen is not evicted while it shows. Never
// more than kMostBytes either: a window so large that its whole area at its
// pixel ratio is dearer still shows its pictures in one bubble column, which
// a full screen of needs less.
struct ChatPictureBudget {
    static constexpr qint64 kMostBytes = 8LL * 1024 * 1024;
    // The tallest (and widest) box a bubble gives one picture, logical pixels.
    static constexpr double kLargestPictureSide = 400;

    // The budget for a window `window` logical pixels large at `dpr`;
    // kMostBytes for an empty window.
    static qint64 forWindow(const QSizeF &window, double dpr);
    // The budget for the largest visible top-level window now (kMostBytes
    // when none is shown).
    static qint64 now();
};

} // namespace lirune
