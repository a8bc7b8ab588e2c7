#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lirune {

// The wallet's own glyphs, drawn on a 24 × 24 grid like the shared line
// icons (which hold the lock, check and cross).
enum class WalletIcon { backspace, lockOpen, gift, yuan, clock, arrowOut, arrowIn };

void paintWalletIcon(QPainter &p, WalletIcon icon, const QRectF &box, const QColor &color);

} // namespace lirune
