#pragma once

#include <QStringView>
#include <QtGlobal>

namespace lirune {

// How long a live wallet card waits before its first status request:
// 200 + (H mod 800) ms, H being a 30-bit hash of the id (1 when the hash is
// 0). Cards built in one frame spread their requests over most of a second,
// and one id always waits the same time ("abc" 931 ms, "12345" 484 ms, "" 201 ms).
qint64 walletFetchDelayMs(QStringView id);

} // namespace lirune
