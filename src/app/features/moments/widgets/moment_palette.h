#pragma once

#include <QColor>

namespace lirune {

// The colours the moments views draw with, for the light or the dark theme.
struct MomentPalette {
    QColor page;          // behind the feed and the pages
    QColor card;          // card and panel faces
    QColor placeholder;   // picture boxes while loading or empty
    QColor text;          // main text
    QColor secondary;     // names, times, counts
    QColor faint;         // the footer and hints
    QColor divider;
    QColor accent;        // controls, links, topic chips
    QColor like;          // a liked heart
    QColor destructive;   // destructive menu rows

    static MomentPalette of(bool dark);
};

} // namespace lirune
