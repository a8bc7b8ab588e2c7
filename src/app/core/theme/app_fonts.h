#pragma once

#include <QFont>

namespace lirune::theme {

// The application's typeface: Noto Sans CJK SC (Simplified Chinese glyph
// forms) with colour emoji after it.
inline constexpr const char *kFontFamily = "Noto Sans CJK SC";
inline constexpr const char *kEmojiFamily = "Noto Color Emoji";

// A font of the application family at a size in logical pixels. Sizes are
// pixel sizes, so the desktop's text-scale setting never changes them.
QFont appFont(double pixelSize, int weight = QFont::Normal, double letterSpacing = 0.0);

// Sets the application-wide default font (14 px).
void installApplicationFont();

} // namespace lirune::theme
