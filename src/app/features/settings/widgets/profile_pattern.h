#pragma once

#include <QImage>
#include <QSize>

namespace lirune {

// The background pattern of profile headers in translucent white, covering
// `size` at the pattern's own proportions; made once per size.
QImage profilePatternImage(const QSize &size);

} // namespace lirune
