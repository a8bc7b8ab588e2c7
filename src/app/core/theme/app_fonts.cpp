#include "core/theme/app_fonts.h"

#include <QGuiApplication>
#include <cmath>

namespace lirune::theme {

QFont appFont(double pixelSize, int weight, double letterSpacing) {
    QFont f;
    f.setFamilies({QString::fromLatin1(kFontFamily), QString::fromLatin1(kEmojiFamily)});
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void installApplicationFont() { QGuiApplication::setFont(appFont(14)); }

} // namespace lirune::theme
