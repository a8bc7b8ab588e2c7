#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace lirune {

// A QR code of the text (automatic version, error correction level L) as
// square near-black modules on white with a quiet zone, fitted into px × px
// with whole-pixel modules. A null image when the text cannot be encoded.
QImage renderQrCode(const QString &text, int px, int quietZone = 10, QColor modules = QColor(0x11, 0x11, 0x11));

} // namespace lirune
