#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The glyphs of the settings rows and the profile card, drawn as lines in a
// 24-unit box.
enum class SettingsIcon { wallet, bell, lock, cloud, chatBubble, devices, globe, brightness, smiley, help, info, qrCode,
                          palette, copy };

void paintSettingsIcon(QPainter &p, SettingsIcon icon, const QRectF &box, const QColor &color);

} // namespace lirune
