#pragma once

#include <QString>

namespace lirune {

// "mm:ss": minutes and seconds with at least two digits, minutes unbounded.
inline QString formatCallDuration(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace lirune
