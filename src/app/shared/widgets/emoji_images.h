#pragma once

#include <QImage>
#include <QString>

namespace lirune {

// Emoji drawn once per text, size and pixel ratio, then copied: colour emoji
// glyphs are pictures that the font engine would decode again on every paint.
class EmojiImages {
public:
    static constexpr int kCapacity = 512;
    // The emoji (one or a few clusters) in the colour emoji font at
    // `pixelSize`, tightly boxed by its advance and the font's height.
    static QImage image(const QString &emoji, double pixelSize, qreal devicePixelRatio);
};

} // namespace lirune
