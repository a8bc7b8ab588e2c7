#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace lirune {

// Icons drawn from the Material Icons font (Debian's
// fonts-material-design-icons-iconfont, filled style). A glyph is asked for
// by its icon name ("check", "lock", "visibility_off" ...); only the names
// the views use are known. Its 24 × 24 design square is scaled into the box
// and filled as a path, so it is sharp at every scale factor. Callers keep a
// painted drawing for when the font is not installed: paint() then draws
// nothing and returns false.
class IconFont {
public:
    static bool available();
    static bool paint(QPainter &painter, const char *glyph, const QRectF &box, const QColor &color);
    // Where Debian installs the font.
    static QString installedFile();
    // Reads the font from `file` from now on; a file that is not the icon
    // font (or an empty name) leaves none.
    static void useFontFile(const QString &file);
};

} // namespace lirune
