/*
 * Fills a fresh set of colours for one theme on each call, so nothing is shared or cached and a
 * theme change shows once a caller asks again.
 */
#include "features/moments/widgets/moment_palette.h"

#include "core/theme/app_theme.h"

namespace lirune {

MomentPalette MomentPalette::of(bool dark) {
    MomentPalette p;
    p.accent = QColor::fromRgba(theme::kAccent);
    p.like = QColor(0xFF, 0x3B, 0x5C);
    p.destructive = QColor(0xE5, 0x39, 0x35);
    // Each remaining field is set in both halves; a colour added to one half only would stay an
    // invalid QColor in the other theme.
    if (dark) {
        p.page = QColor(0x00, 0x00, 0x00);
        p.card = QColor(0x1C, 0x1C, 0x1E);
        p.placeholder = QColor(0x2C, 0x2C, 0x2E);
        p.text = QColor(0xF2, 0xF2, 0xF2);
        p.secondary = QColor(0x9A, 0x9A, 0xA0);
        p.faint = QColor(0x63, 0x63, 0x66);
        p.divider = QColor(0x2A, 0x2A, 0x2A);
    } else {
        p.page = QColor(0xF2, 0xF2, 0xF5);
        p.card = QColor(0xFF, 0xFF, 0xFF);
        p.placeholder = QColor(0xE9, 0xE9, 0xEC);
        p.text = QColor(0x1A, 0x1A, 0x1A);
        p.secondary = QColor(0x8A, 0x8A, 0x8E);
        p.faint = QColor(0xB0, 0xB0, 0xB5);
        p.divider = QColor(0xE5, 0xE5, 0xE5);
    }
    return p;
}

} // namespace lirune
